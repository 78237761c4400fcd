// SPDX-License-Identifier: Apache-2.0
// One key of a section that belongs to another program, such as the host's own [WWIV]: read
// the way the host reads it, and rewritten in place without touching any other byte.
//
// The host's reading: a line is taken with the blanks around it trimmed; "[NAME]" begins
// a section (the name compared without regard to case here); anything from the first ";" on
// is a comment, so a line whose first character is ";" is commented out; a line with "="
// is KEY=VALUE, both trimmed, keys compared without regard to case. When a key is there
// twice, the last line counts (as the host's 5.x reader has it).
#pragma once

#include <string>
#include <string_view>

struct IniKey {
    bool section_found = false;
    bool found = false;  // an active (not commented-out) line holds the key
    std::string value;   // the value of the last such line
};

// Reads `key` of `section` in the file `path` (a DOS name), opened for reading only with
// its sharing mode. False when the file cannot be read.
bool read_ini_key(const std::string& path, std::string_view section, std::string_view key, IniKey& out);

enum class IniKeyWrite { written, unchanged, no_section, failed };

// Gives `key` of `section` the value `value`: every active line of the key gets it in place
// of its old value (the key, the blanks, a comment and the line end stay as they were);
// without such a line, "KEY = value" is added after the section's last key line, in that
// line's line end. The file is rewritten from the first changed byte on through the same
// journalled rewrite as the program's own section.
IniKeyWrite write_ini_key(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value);

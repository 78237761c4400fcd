// SPDX-License-Identifier: Apache-2.0
// Keys of sections that belong to another program, such as the host's own [WWIV] and
// [WWIV-<node>]: read the way each of the host's readers reads them, and rewritten in place
// without touching any other byte.
//
// The two readers of the host (their rules, as its source has them):
//  - 4.x: a line whose first non-blank character is ";" is a comment; a ";" that follows a
//    blank begins a comment (one inside a word does not); headers and keys compare without
//    regard to case; the first block of a name and the first line of a key win.
//  - 5.x: everything from the first ";" on is a comment; headers and keys compare exactly;
//    blocks of one name are merged and the last line of a key wins; one pair of quotes
//    around a value is removed.
// Both trim the blanks around keys and values, and take "[NAME]" as a header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inifile/ini_result.h"

enum class HostReader { v4, v5 };

struct HostIniLine {
    size_t start = 0, end = 0;  // the line without its line end
    size_t next = 0;            // where the next line starts
};

// A whole file, split into lines (a LF ends a line; a CR before it belongs to the line end).
struct HostIni {
    std::string text;
    std::vector<HostIniLine> lines;
};
HostIni parse_host_ini(std::string text);

// What one reader makes of one line.
struct HostLineView {
    enum class Kind { other, header, key };
    Kind kind = Kind::other;
    std::string name;                     // the section of a header, the key of a key line
    std::string value;                    // a key line's value as that reader hands it out
    size_t key_start = 0, key_end = 0;    // offsets in the text
    size_t eq = 0;                        // offset of the "="
    size_t value_start = 0, value_end = 0;  // the value's bytes up to the first ";", trimmed
};
HostLineView view_host_line(const HostIni& ini, size_t line, HostReader reader);

// The line the reader takes `key` from for node `node` (0: a node without a section of its
// own), or nothing. Both look in [WWIV-<node>] first, then in [WWIV]; 4.x takes the first
// block of a name and the first line of a key, 5.x the last line of all blocks of the name.
std::optional<size_t> host_key_line(const HostIni& ini, HostReader reader, int node, std::string_view key);

// The node numbers that have a [WWIV-<n>] section either reader takes, in ascending order.
std::vector<int> host_nodes(const HostIni& ini);

// The header lines of the blocks named `section` that the reader takes as that section.
std::vector<size_t> host_blocks(const HostIni& ini, HostReader reader, std::string_view section);

// The line a new key line of a block goes after: the last line that holds a key under the
// 5.x reading, with the indented ";" lines that carry on its trailing comment, or the header.
size_t last_key_line_of_block(const HostIni& ini, size_t header);
// The last of the indented ";" lines that carry on `line`'s trailing comment (`line` itself
// when there are none).
size_t comment_carried_to(const HostIni& ini, size_t line);

// Reads the file `path` (a DOS name), opened for reading only with its sharing mode. False
// when it cannot be read.
bool read_host_ini(const std::string& path, HostIni& out);

enum class IniKeyWrite { written, unchanged, no_section, failed };

// What one write of the host's keys did: its status and, when it failed, what could not be
// done (IniProblem::What::write: the file could not be opened for writing; What::update: the
// change could not be made, nothing of it was) with the failing call's error, and a cause the
// sysop can remove.
struct IniKeysWritten {
    IniKeyWrite status = IniKeyWrite::failed;
    IniProblem problem;
    IniWriteBlock block;
    bool operator==(IniKeyWrite s) const { return status == s; }
};

// What to change: key lines that get a key and a value (the blanks, a comment and the line
// end stay; a comment that followed the old value at once is set off by a blank so that both
// readers stop the value before it); and new lines "KEY = value" after given lines, in the
// line end of the line they follow, in the order listed.
struct HostKeyEdit {
    struct Set {
        size_t line;
        std::string key, value;
    };
    struct Add {
        size_t after;
        std::string key, value;
    };
    // A line whose whole text (not its line end) is put back as it was, or which goes with its
    // line end (`remove`).
    struct Replace {
        size_t line;
        std::string text;
        bool remove = false;
    };
    std::vector<Set> sets;
    std::vector<Add> adds;
    std::vector<Replace> replaces;
    bool empty() const { return sets.empty() && adds.empty() && replaces.empty(); }
};

// Plans the edit on the file as it is read with the lock held (nothing: the plan cannot be
// carried out, IniKeyWrite::no_section) and carries it out from the first changed byte on
// the way the program's own section is saved (a new file renamed over it, or in place
// behind the journal).
using HostKeyPlanner = std::function<std::optional<HostKeyEdit>(const HostIni&)>;
IniKeysWritten write_host_keys(const std::string& path, const HostKeyPlanner& plan);

// The file's text with the edit carried out (what write_host_keys writes).
std::string edited_host_ini(const HostIni& ini, const HostKeyEdit& edit);

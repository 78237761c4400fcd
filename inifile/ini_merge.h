// SPDX-License-Identifier: Apache-2.0
// The section's new text: the old lines of the section as the file holds them now and the
// entries held in memory, merged without touching any file, so the rules can be read and
// tested on their own.
//
// The rules, in the order the old lines are met:
//
//  - The old section runs from the line after its header up to the next line that starts
//    with "[" (not counted) or the end of the text. A line is one line whatever its length.
//  - An empty line is dropped.
//  - A line holding "=" whose key (blanks and tabs before the "=" not counted, letters in
//    either case) matches an entry not yet written takes that entry's place; the entry
//    counts as written. Duplicate key lines are matched with duplicate entries in order.
//     - An entry this run changed (its text is not the text it was loaded with, or it was
//       added) is written with the file's line end in place of the old line. When the old
//       line holds neither the loaded text nor the new one, another program changed the
//       same key meanwhile: the new text still wins, and the merge says so.
//     - An entry this run did not change leaves the old line as it is, byte for byte: the
//       file's current value, which another program may have written since the load.
//  - Every other line (a comment, a line without "=", a key no entry has) stays byte for
//    byte. When it equals an entry that was loaded from it, that entry counts as written,
//    so an entry without "=" is not appended a second time.
//  - The entries not written yet follow in slot order, each with the file's line end (these
//    are the added entries and any whose line has gone from the file); when the kept text
//    ends inside a line, a line end goes first so they do not join it.
//  - Line ends written are the file's own (those of its first line), LF or CR LF.
//
// What follows the section (the next section, an end-of-file mark, a final line end) is
// the caller's: see SectionMerge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ini_detail {

// A lookup's working key holds at most this many characters.
constexpr size_t kLookupKeyChars = 99;

// The entry's key is `key`: its first characters equal the key, letters in either case, and
// only blanks and tabs stand between them and its "=".
bool entry_has_key(std::string_view entry, std::string_view key);

struct MergeEntry {
    std::string_view text;    // the entry as it is now
    std::string_view loaded;  // the text it was loaded with (when from_file)
    bool from_file = false;   // loaded from the file, not added by this run

    bool changed() const { return !from_file || text != loaded; }
};

struct SectionMerge {
    std::string text;               // the section's new lines
    bool line_end_added = false;    // a line end was put before the appended entries
    bool last_terminated = false;   // the last old line (or the header) ended in CR or LF
    bool changed_elsewhere = false; // a key this run changed had been changed in the file too
};

// `old_lines` are the raw bytes of the old section, starting at a line's start;
// `header_ended` tells whether the header line itself ended with a line feed (when it did
// not, it was the text's last line and `old_lines` is empty); `header_terminated` whether it
// ended with CR or LF.
SectionMerge merge_section(std::string_view old_lines, bool header_ended, bool header_terminated,
                           const std::vector<MergeEntry>& entries, std::string_view eol);

}  // namespace ini_detail

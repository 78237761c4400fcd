// The section's new text: the old lines of the section and the entries held in memory,
// merged without touching any file, so the rules can be read and tested on their own.
//
// The rules, in the order the old lines are met:
//
//  - The old section runs from the line after its header up to the next line that starts
//    with "[" (not counted) or the end of the text.
//  - An empty line is dropped; the empty remainder of a line that filled the reader's
//    buffer is that line's own end and stays.
//  - A line holding "=" whose key (blanks and tabs before the "=" not counted) matches an
//    entry not yet written is replaced by that entry and the file's line end; the entry
//    counts as written. Duplicate key lines are matched with duplicate entries in order.
//  - Every other line (a comment, a line without "=", a key no entry has) stays byte for
//    byte. When it equals an entry that was loaded from it, that entry counts as written,
//    so an entry without "=" is not appended a second time.
//  - The entries not written yet follow in slot order, each with the file's line end;
//    when the kept text ends inside a line, a line end goes first so they do not join it.
//  - Line ends written are the file's own (those of its first line), LF or CR LF.
//
// What follows the section (the next section, an end-of-file mark, a final line end) is
// the caller's: see SectionMerge.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ini_detail {

struct SectionMerge {
    std::string text;              // the section's new lines
    bool line_end_added = false;   // a line end was put before the appended entries
    bool last_terminated = false;  // the last old line (or the header) ended in CR or LF
};

// `old_lines` are the raw bytes of the old section; `header_ended` tells whether the header
// line itself ended with a line feed (when it did not, `old_lines` begin inside it);
// `header_terminated` whether it ended with CR or LF.
SectionMerge merge_section(std::string_view old_lines, bool header_ended, bool header_terminated,
                           const std::vector<std::string_view>& entries, std::string_view eol);

}  // namespace ini_detail

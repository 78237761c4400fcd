// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_merge.h"

#include <strings.h>

#include <cstring>

#include "inifile/ini_text.h"

namespace ini_detail {

namespace {

// The slot of the first entry not yet written whose key is `key`, or -1.
int find_unwritten(const std::vector<MergeEntry>& entries, const std::vector<bool>& written, std::string_view key) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (!written[i] && entry_has_key(entries[i].text, key)) return static_cast<int>(i);
    return -1;
}

// The old line's key as an entry's key is matched: blanks and tabs before the "=" do not
// count. (Keeping the tabs would miss the entry loaded from this very line once it is
// stored with blanks, and append a second line for the key behind the old one, which
// lookups would go on finding first.)
std::string_view key_of(std::string_view line, size_t eq) {
    std::string_view key = line.substr(0, eq);
    while (key.size() > 1 && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    // A lookup's working key holds at most 99 characters.
    if (key.size() > kLookupKeyChars) key = key.substr(0, kLookupKeyChars);
    while (key.size() > 1 && key.back() == ' ') key.remove_suffix(1);
    return key;
}

}  // namespace

bool entry_has_key(std::string_view entry, std::string_view key) {
    if (entry.size() < key.size() || strncasecmp(entry.data(), key.data(), key.size()) != 0) return false;
    size_t p = key.size();
    while (p < entry.size() && (entry[p] == ' ' || entry[p] == '\t')) ++p;
    return p < entry.size() && entry[p] == '=';
}

SectionMerge merge_section(std::string_view old_lines, bool header_ended, bool header_terminated,
                           const std::vector<MergeEntry>& entries, std::string_view eol) {
    SectionMerge out;
    std::vector<bool> written(entries.size(), false);
    LineReader reader(old_lines);

    // The text so far ends inside a line: only a line feed ends one for a reader.
    bool open_line = !header_ended;
    out.last_terminated = header_terminated;
    auto keep = [&](const Line& line, std::string_view text) {
        out.text.append(old_lines.substr(static_cast<size_t>(line.start), static_cast<size_t>(line.end - line.start)));
        open_line = !line.line_end();
        // The line stands where it stood: it is the entry loaded from it, written once.
        for (size_t i = 0; i < entries.size(); ++i)
            if (!written[i] && text == entries[i].text) {
                written[i] = true;
                break;
            }
    };

    Line l;
    while (reader.next(l) == 1) {
        out.last_terminated = l.terminated();
        if (l.text == "\n") continue;  // an empty line goes
        // As a C string sees it, without its line end.
        std::string_view text = l.c_str();
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        const size_t eq = text.find('=');
        const int j = eq == std::string_view::npos ? -1 : find_unwritten(entries, written, key_of(text, eq));
        if (j < 0) {
            keep(l, text);
            continue;
        }
        const MergeEntry& e = entries[static_cast<size_t>(j)];
        written[static_cast<size_t>(j)] = true;
        if (!e.changed()) {
            // The file's current value stays, whoever wrote it.
            out.text.append(old_lines.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.end - l.start)));
            open_line = !l.line_end();
            continue;
        }
        if (text != e.text && (!e.from_file || text != e.loaded)) out.changed_elsewhere = true;
        out.text += e.text;
        out.text += eol;
        open_line = false;
    }

    // Entries the file did not have, after the old lines; a last line without a line end
    // gets one first, so they do not join it.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (written[i]) continue;
        if (open_line) {
            out.text += eol;
            open_line = false;
            out.line_end_added = true;
        }
        out.text += entries[i].text;
        out.text += eol;
    }
    return out;
}

}  // namespace ini_detail

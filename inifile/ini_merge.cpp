#include "inifile/ini_merge.h"

#include <strings.h>

#include <cstring>

#include "inifile/ini_text.h"

namespace ini_detail {

namespace {

constexpr size_t kLookupKeyChars = 99;

// The slot of the first entry not yet written whose key is `key`: its first characters
// equal the key, letters in either case, and only blanks and tabs stand between them and
// its "=". -1 when there is none.
int find_unwritten(const std::vector<std::string_view>& entries, const std::vector<bool>& written,
                   std::string_view key) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (written[i]) continue;
        const std::string_view e = entries[i];
        if (e.size() < key.size() || strncasecmp(e.data(), key.data(), key.size()) != 0) continue;
        size_t p = key.size();
        while (p < e.size() && (e[p] == ' ' || e[p] == '\t')) ++p;
        if (p < e.size() && e[p] == '=') return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

SectionMerge merge_section(std::string_view old_lines, bool header_ended, bool header_terminated,
                           const std::vector<std::string_view>& entries, std::string_view eol) {
    SectionMerge out;
    std::vector<bool> written(entries.size(), false);
    PieceReader reader(old_lines, !header_ended);

    // The text so far ends inside a line: only a line feed ends one for a reader.
    bool open_line = !header_ended;
    out.last_terminated = header_terminated;
    auto keep = [&](const Piece& piece) {
        out.text.append(old_lines.substr(static_cast<size_t>(piece.start), static_cast<size_t>(piece.end - piece.start)));
        open_line = !piece.line_end();
        // The line stands where it stood: it is the entry loaded from it, written once.
        std::string_view text = piece.c_str();
        if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        for (size_t i = 0; i < entries.size(); ++i)
            if (!written[i] && text == entries[i]) {
                written[i] = true;
                break;
            }
    };

    Piece l;
    while (reader.next(l) == 1) {
        out.last_terminated = l.terminated();
        if (l.text == "\n") {
            // An empty line goes; the rest of a line that filled the buffer is its line end.
            if (l.continuation && open_line) keep(l);
            continue;
        }
        if (const char* eq = std::strchr(l.c_str(), '=')) {
            // The old line's key as an entry's key is matched: blanks and tabs before the
            // "=" do not count. (Keeping the tabs would miss the entry loaded from this very
            // line once it is stored with blanks, and append a second line for the key
            // behind the old one, which lookups would go on finding first.)
            std::string_view key(l.c_str(), static_cast<size_t>(eq - l.c_str()));
            while (key.size() > 1 && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
            // A lookup's working key holds at most 99 characters.
            if (key.size() > kLookupKeyChars) key = key.substr(0, kLookupKeyChars);
            while (key.size() > 1 && key.back() == ' ') key.remove_suffix(1);
            const int j = find_unwritten(entries, written, key);
            if (j >= 0) {
                out.text += entries[static_cast<size_t>(j)];
                out.text += eol;
                written[static_cast<size_t>(j)] = true;
                open_line = false;
                continue;
            }
        }
        keep(l);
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
        out.text += entries[i];
        out.text += eol;
    }
    return out;
}

}  // namespace ini_detail

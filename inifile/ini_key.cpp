// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_key.h"

#include <strings.h>

#include <vector>

#include "dosenv/shared_file.h"
#include "inifile/ini_io.h"
#include "inifile/ini_journal.h"
#include "platform/dos_path.h"

namespace {

struct RawLine {
    size_t start, end;  // the line without its line end
    size_t next;        // where the next line starts
};

std::vector<RawLine> split_lines(std::string_view text) {
    std::vector<RawLine> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t lf = text.find('\n', at);
        const size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
        size_t end = lf == std::string_view::npos ? text.size() : lf;
        if (end > at && text[end - 1] == '\r' && lf != std::string_view::npos) --end;
        lines.push_back({at, end, next});
        at = next;
    }
    return lines;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// The section a header line opens, or nothing when it is no header.
bool header_name(std::string_view line, std::string_view& name) {
    const std::string_view t = trimmed(line);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = t.substr(1, t.size() - 2);
    return true;
}

bool same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Where the value of an active key line lies in it, or false for any other line.
struct KeyLine {
    size_t eq;                      // offset of the "="
    size_t value_start, value_end;  // offsets in the line; the value is trimmed
};
bool key_line(std::string_view line, std::string_view key, KeyLine& out) {
    const size_t comment = line.find(';');
    const std::string_view active = line.substr(0, comment);
    const size_t eq = active.find('=');
    if (eq == std::string_view::npos || !same(trimmed(active.substr(0, eq)), key)) return false;
    size_t vs = eq + 1, ve = active.size();
    while (vs < ve && blank(active[vs])) ++vs;
    while (ve > vs && blank(active[ve - 1])) --ve;
    out = {eq, vs, ve};
    return true;
}

struct SectionScan {
    bool found = false;
    std::vector<std::pair<size_t, KeyLine>> keys;  // line index and where its value is
    size_t last_key_line = 0;                      // the section's last key line (any key), or its header
};

SectionScan scan(std::string_view text, const std::vector<RawLine>& lines, std::string_view section,
                 std::string_view key) {
    SectionScan s;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = text.substr(lines[i].start, lines[i].end - lines[i].start);
        std::string_view name;
        if (header_name(line, name)) {
            if (inside) break;
            if (same(name, section) && !s.found) {
                inside = s.found = true;
                s.last_key_line = i;
            }
            continue;
        }
        if (!inside) continue;
        const std::string_view active = trimmed(line.substr(0, line.find(';')));
        if (active.find('=') != std::string_view::npos) s.last_key_line = i;
        KeyLine k;
        if (key_line(line, key, k)) s.keys.emplace_back(i, k);
    }
    return s;
}

bool read_all(int fd, std::string& out) {
    out.clear();
    return ini_detail::read_to_end(fd, 0, out);
}

}  // namespace

bool read_ini_key(const std::string& path, std::string_view section, std::string_view key, IniKey& out) {
    out = IniKey{};
    platform::FileHandle f = open_shared(path.c_str(), "r", kStreamBudget);
    if (!f) return false;
    std::string text;
    const bool ok = read_all(f.get(), text);
    f.reset();
    if (!ok) return false;
    const std::vector<RawLine> lines = split_lines(text);
    const SectionScan s = scan(text, lines, section, key);
    out.section_found = s.found;
    if (!s.keys.empty()) {
        const auto& [i, k] = s.keys.back();
        out.found = true;
        out.value = text.substr(lines[i].start + k.value_start, k.value_end - k.value_start);
    }
    return true;
}

IniKeyWrite write_ini_key(const std::string& path, std::string_view section, std::string_view key,
                          std::string_view value) {
    platform::FileHandle f = open_shared(path.c_str(), "r+", kStreamBudget);
    if (!f) return IniKeyWrite::failed;
    const int fd = f.get();
    auto result = [&](IniKeyWrite r) {
        f.reset();
        return r;
    };
    ini_detail::RewriteTarget target;
    if (!ini_detail::make_target(fd, platform::host_path(path), target) || !ini_detail::recover_journal(target))
        return result(IniKeyWrite::failed);
    std::string text;
    if (!read_all(fd, text)) return result(IniKeyWrite::failed);
    const std::vector<RawLine> lines = split_lines(text);
    const SectionScan s = scan(text, lines, section, key);
    if (!s.found) return result(IniKeyWrite::no_section);

    // The new text from the first line that changes on.
    std::string now;
    size_t from = text.size();
    if (!s.keys.empty()) {
        from = lines[s.keys.front().first].start;
        size_t copied = from;
        for (const auto& [i, k] : s.keys) {
            const size_t vs = lines[i].start + k.value_start, ve = lines[i].start + k.value_end;
            if (ve > vs) {
                now.append(text, copied, vs - copied);
                now += value;
                copied = ve;
                continue;
            }
            // No value yet: it goes after the "=" and a blank, and takes the place of as many
            // of the blanks before a comment as it can, so the comment keeps its column.
            size_t at = lines[i].start + k.eq + 1;
            if (at < lines[i].end && text[at] == ' ') ++at;
            size_t blanks = 0;
            while (at + blanks < lines[i].end && blank(text[at + blanks])) ++blanks;
            now.append(text, copied, at - copied);
            now += value;
            if (at + blanks < lines[i].end) now += std::string(blanks > value.size() ? blanks - value.size() : 1, ' ');
            copied = at + blanks;
        }
        now.append(text, copied, text.size() - copied);
    } else {
        const RawLine& after = lines[s.last_key_line];
        from = after.next;
        std::string eol(text, after.end, after.next - after.end);
        if (eol.empty()) {
            // The line it follows ends the file without a line end: it gets the file's.
            const size_t lf = text.find('\n');
            eol = lf != std::string::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
            now = eol;
        }
        std::string line(key);
        if (line.size() < 23) line.resize(23, ' ');
        now += line + "= " + std::string(value) + eol;
        now.append(text, from, text.size() - from);
    }
    const std::string_view old = std::string_view(text).substr(from);
    if (now == old) return result(IniKeyWrite::unchanged);
    ini_detail::Hasher before;
    if (ini_detail::hash_prefix(fd, static_cast<off_t>(from), before) != 1) return result(IniKeyWrite::failed);
    const bool ok = ini_detail::rewrite_from(target, static_cast<off_t>(from), old, {now},
                                             static_cast<off_t>(text.size()), before);
    return result(ok ? IniKeyWrite::written : IniKeyWrite::failed);
}

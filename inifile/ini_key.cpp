// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_key.h"

#include <fcntl.h>
#include <strings.h>

#include <algorithm>

#include "dosenv/shared_file.h"
#include "inifile/ini_io.h"
#include "inifile/ini_journal.h"
#include "inifile/ini_replace.h"
#include "platform/dos_path.h"

namespace {

// A carriage return counts as a blank because parse_host_ini leaves one in the last line when no
// line feed follows it; trimming then keeps it out of names and values.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Offsets [b, e) of `text` without the blanks around them.
void trim(std::string_view text, size_t& b, size_t& e) {
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
}

bool same_name(std::string_view a, std::string_view b, HostReader reader) {
    // The v5 reader matches names exactly, the v4 reader without regard to case. The sizes are
    // compared first, since the views need not end in a null byte.
    if (reader == HostReader::v5) return a == b;
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Where a comment begins in the line [b, e), or e.
size_t comment_at(std::string_view text, size_t b, size_t e, HostReader reader) {
    size_t first = b;
    while (first < e && blank(text[first])) ++first;
    if (first < e && text[first] == ';') return first;
    // For "KEY = a;b ;c" the v5 reader cuts at the first ";" and sees "a", while the v4 reader
    // wants a blank before it and sees "a;b".
    for (size_t i = b; i < e; ++i) {
        if (text[i] != ';') continue;
        if (reader == HostReader::v5 || (i > b && blank(text[i - 1]))) return i;
    }
    return e;
}

std::string node_section(int node) { return "WWIV-" + std::to_string(node); }

// The node a section name stands for ("WWIV-12" is 12), or 0.
int node_of(std::string_view name, HostReader reader) {
    // At most ten characters leave at most five digits, so the number built below cannot overflow
    // an int.
    if (name.size() < 6 || name.size() > 10 || !same_name(name.substr(0, 5), "WWIV-", reader)) return 0;
    // A leading zero is refused, so the digits of a node have one spelling, the one node_section
    // builds: "WWIV-012" is not node 12.
    if (name[5] < '1' || name[5] > '9') return 0;
    int n = 0;
    for (size_t i = 5; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

}  // namespace

// Lines are kept as offsets into `ini.text`: `start` to `end` is the content and `end` to `next`
// the line end. "a\r\nb" gives 0, 1, 3 and 3, 4, 4. A line feed at the very end starts no further
// empty line, and an empty text has no lines.
HostIni parse_host_ini(std::string text) {
    HostIni ini;
    ini.text = std::move(text);
    const std::string& t = ini.text;
    size_t at = 0;
    while (at < t.size()) {
        const size_t lf = t.find('\n', at);
        const size_t next = lf == std::string::npos ? t.size() : lf + 1;
        size_t end = lf == std::string::npos ? t.size() : lf;
        if (end > at && t[end - 1] == '\r' && lf != std::string::npos) --end;
        ini.lines.push_back({at, end, next});
        at = next;
    }
    return ini;
}

HostLineView view_host_line(const HostIni& ini, size_t line, HostReader reader) {
    HostLineView v;
    const std::string_view text = ini.text;
    const HostIniLine& l = ini.lines[line];
    // Both readers take a header from the whole trimmed line, before any comment is cut off:
    // "[WWIV] ; main" is no header for either. 5.x names the section by all between the
    // brackets; 4.x (more than two characters) compares "[name]" with the line's start.
    size_t hb = l.start, he = l.end;
    trim(text, hb, he);
    if (he > hb && text[hb] == '[' && text[he - 1] == ']' && (reader == HostReader::v5 || he - hb > 2)) {
        v.kind = HostLineView::Kind::header;
        const size_t close = reader == HostReader::v5 ? he - 1 : text.find(']', hb + 1);
        v.name = std::string(text.substr(hb + 1, close - hb - 1));
        return v;
    }
    size_t b = l.start, e = comment_at(text, l.start, l.end, reader);
    trim(text, b, e);
    if (b == e) return v;
    const size_t eq = text.find('=', b);
    if (eq == std::string_view::npos || eq >= e) return v;
    v.kind = HostLineView::Kind::key;
    v.eq = eq;
    size_t kb = b, ke = eq;
    trim(text, kb, ke);
    v.key_start = kb;
    v.key_end = ke;
    v.name = std::string(text.substr(kb, ke - kb));
    size_t vb = eq + 1, ve = e;
    trim(text, vb, ve);
    v.value = std::string(text.substr(vb, ve - vb));
    if (reader == HostReader::v5 && v.value.size() >= 2 && v.value.front() == '"' && v.value.back() == '"')
        v.value = v.value.substr(1, v.value.size() - 2);
    // The bytes a new value takes the place of: the 5.x value, which is never longer.
    size_t rb = eq + 1, re = comment_at(text, l.start, l.end, HostReader::v5);
    if (re < rb) re = rb;
    trim(text, rb, re);
    v.value_start = rb;
    v.value_end = re;
    return v;
}

std::vector<size_t> host_blocks(const HostIni& ini, HostReader reader, std::string_view section) {
    std::vector<size_t> out;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        const HostLineView v = view_host_line(ini, i, reader);
        if (v.kind == HostLineView::Kind::header && same_name(v.name, section, reader)) out.push_back(i);
    }
    return out;
}

namespace {

// The key lines of `key` in the block whose header is `header`, in order.
std::vector<size_t> key_lines_of_block(const HostIni& ini, size_t header, HostReader reader, std::string_view key) {
    std::vector<size_t> out;
    for (size_t i = header + 1; i < ini.lines.size(); ++i) {
        const HostLineView v = view_host_line(ini, i, reader);
        // The block ends at the next header this reader sees, even one that repeats the same
        // section name; host_blocks lists that one as a block of its own.
        if (v.kind == HostLineView::Kind::header) break;
        if (v.kind == HostLineView::Kind::key && same_name(v.name, key, reader)) out.push_back(i);
    }
    return out;
}

}  // namespace

size_t last_key_line_of_block(const HostIni& ini, size_t header) {
    size_t last = header;
    for (size_t i = header + 1; i < ini.lines.size(); ++i) {
        const HostLineView v = view_host_line(ini, i, HostReader::v5);
        if (v.kind == HostLineView::Kind::header) break;
        if (v.kind == HostLineView::Kind::key) last = i;
    }
    if (last == header) return last;
    return comment_carried_to(ini, last);
}

size_t comment_carried_to(const HostIni& ini, size_t line) {
    // A comment trailing the line may run on over indented ";" lines: a new line goes after
    // them, never into the comment.
    auto line_text = [&](size_t i) {
        return std::string_view(ini.text).substr(ini.lines[i].start, ini.lines[i].end - ini.lines[i].start);
    };
    if (line_text(line).find(';') == std::string_view::npos) return line;
    while (line + 1 < ini.lines.size()) {
        const std::string_view next = line_text(line + 1);
        const size_t first = next.find_first_not_of(" \t");
        if (first == 0 || first == std::string_view::npos || next[first] != ';') break;
        ++line;
    }
    return line;
}

std::optional<size_t> host_key_line(const HostIni& ini, HostReader reader, int node, std::string_view key) {
    for (const std::string& section : {node > 0 ? node_section(node) : std::string(), std::string("WWIV")}) {
        if (section.empty()) continue;
        if (reader == HostReader::v4) {
            // The first block of the name, its first line of the key; a key the node's block
            // lacks is looked up in [WWIV].
            const std::vector<size_t> blocks = host_blocks(ini, reader, section);
            if (blocks.empty()) continue;
            const std::vector<size_t> lines = key_lines_of_block(ini, blocks.front(), reader, key);
            if (!lines.empty()) return lines.front();
            continue;
        }
        std::optional<size_t> last;
        for (size_t header : host_blocks(ini, reader, section)) {
            const std::vector<size_t> lines = key_lines_of_block(ini, header, reader, key);
            if (!lines.empty()) last = lines.back();
        }
        if (last) return last;
    }
    return std::nullopt;
}

std::vector<int> host_nodes(const HostIni& ini) {
    std::vector<int> nodes;
    for (size_t i = 0; i < ini.lines.size(); ++i)
        for (HostReader r : {HostReader::v4, HostReader::v5}) {
            // Both readers are asked because they differ on headers: "[wwiv-3]" names a node only
            // for v4, which ignores case. A header both accept is pushed twice, and the sort and
            // unique below remove the repeat.
            const HostLineView v = view_host_line(ini, i, r);
            if (v.kind != HostLineView::Kind::header) continue;
            if (const int n = node_of(v.name, r); n > 0) nodes.push_back(n);
        }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

bool read_host_ini(const std::string& path, HostIni& out) {
    platform::FileHandle f = open_shared(path.c_str(), O_RDONLY, kSettingsFileBudget);
    if (!f) return false;
    std::string text;
    const bool ok = ini_detail::read_to_end(f.get(), 0, text);
    f.reset();
    if (!ok) return false;
    out = parse_host_ini(std::move(text));
    return true;
}

namespace {

// The new text of one key line.
std::string rewritten_line(const HostIni& ini, size_t i, std::string_view key, std::string_view value) {
    const std::string& text = ini.text;
    const HostIniLine& l = ini.lines[i];
    const HostLineView v = view_host_line(ini, i, HostReader::v5);
    // A line either reader takes as LOGON_CMD is a key line under both; anything else stays.
    if (v.kind != HostLineView::Kind::key) return std::string(text, l.start, l.end - l.start);
    // The indentation stays, but the key is written in the caller's spelling.
    std::string out(text, l.start, v.key_start - l.start);
    out += key;
    if (v.value_end > v.value_start) {
        // The "=" and the blanks around it are carried over. "  key = old;note" with key KEY and
        // value "new" becomes "  KEY = new ;note".
        out.append(text, v.key_end, v.value_start - v.key_end);
        out += value;
        // A comment right after the value would be part of it for the 4.x reader.
        if (v.value_end < l.end && text[v.value_end] == ';') out += ' ';
        out.append(text, v.value_end, l.end - v.value_end);
        return out;
    }
    // No value yet: it goes after the "=" and a blank, and takes the place of as many of the
    // blanks before a comment as it can, so the comment keeps its column.
    size_t at = v.eq + 1;
    out.append(text, v.key_end, at - v.key_end);
    if (at < l.end && text[at] == ' ')
        out += text[at++];
    else if (v.eq > l.start && text[v.eq - 1] == ' ')
        out += ' ';  // "KEY =" gets its value as "KEY = value"
    size_t blanks = 0;
    while (at + blanks < l.end && blank(text[at + blanks])) ++blanks;
    out += value;
    // In "KEY =      ;c" one blank is used after the "=" and five are left; the value "abc" takes
    // three of them, so two remain and the ";" stays in column 11. A value too long for the gap
    // still gets one blank before the comment, which the v4 reader needs to see it as one. With
    // nothing behind them, the blanks are dropped.
    if (at + blanks < l.end) out += std::string(blanks > value.size() ? blanks - value.size() : 1, ' ');
    out.append(text, at + blanks, l.end - at - blanks);
    return out;
}

}  // namespace

std::string edited_host_ini(const HostIni& ini, const HostKeyEdit& edit) {
    const std::string& text = ini.text;
    std::vector<HostKeyEdit::Set> sets = edit.sets;
    std::stable_sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    std::vector<HostKeyEdit::Add> adds = edit.adds;
    std::stable_sort(adds.begin(), adds.end(), [](const auto& a, const auto& b) { return a.after < b.after; });
    std::string out;
    size_t copied = 0;
    auto copy_to = [&](size_t at) {
        if (at > copied) out.append(text, copied, at - copied);
        copied = std::max(copied, at);
    };
    size_t next_add = 0;
    auto add_lines_up_to = [&](size_t at) {
        for (; next_add < adds.size() && ini.lines[adds[next_add].after].next <= at; ++next_add) {
            const HostKeyEdit::Add& a = adds[next_add];
            const HostIniLine& after = ini.lines[a.after];
            copy_to(after.next);
            std::string eol(text, after.end, after.next - after.end);
            if (eol.empty()) {
                // The line it follows ends the file without a line end: it gets the file's.
                const size_t lf = text.find('\n');
                eol = lf != std::string::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
                out += eol;
            }
            std::string line(a.key);
            if (line.size() < 23) line.resize(23, ' ');
            out += line + "= " + a.value + eol;
        }
    };
    // One change a line, the first listed; sets and replaces in the order of their lines.
    struct Change {
        size_t line;
        const HostKeyEdit::Set* set;
        const HostKeyEdit::Replace* replace;
    };
    std::vector<Change> changes;
    for (const HostKeyEdit::Set& s : sets) changes.push_back({s.line, &s, nullptr});
    for (const HostKeyEdit::Replace& r : edit.replaces) changes.push_back({r.line, nullptr, &r});
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.line < b.line; });
    size_t last = std::string::npos;
    for (const Change& c : changes) {
        if (c.line == last || c.line >= ini.lines.size()) continue;
        last = c.line;
        const HostIniLine& l = ini.lines[c.line];
        add_lines_up_to(l.start);
        copy_to(l.start);
        if (c.set != nullptr) {
            out += rewritten_line(ini, c.line, c.set->key, c.set->value);
            copied = l.end;
        } else if (c.replace->remove) {
            copied = l.next;
        } else {
            out += c.replace->text;
            copied = l.end;
        }
    }
    add_lines_up_to(text.size());
    copy_to(text.size());
    return out;
}

IniKeysWritten write_host_keys(const std::string& path, const HostKeyPlanner& plan) {
    IniKeysWritten out;
    // As the section's own save opens it: locked, and the file the name stands for then.
    platform::FileHandle f = open_shared(path.c_str(), O_RDWR, SharingMode::deny_read, kSettingsWriteBudget);
    if (!f) {
        out.problem = {IniProblem::What::write, errno};
        return out;
    }
    const int fd = f.get();
    auto result = [&](IniKeyWrite status) {
        if (status == IniKeyWrite::failed && out.problem.what == IniProblem::What::none)
            out.problem = {IniProblem::What::update, errno};
        out.status = status;
        f.reset();
        return out;
    };
    ini_detail::RewriteTarget target;
    if (!ini_detail::make_target(fd, platform::host_path(path), target) || !ini_detail::recover_journal(target))
        return result(IniKeyWrite::failed);
    std::string raw;
    if (!ini_detail::read_to_end(fd, 0, raw)) return result(IniKeyWrite::failed);
    const HostIni ini = parse_host_ini(std::move(raw));
    const std::string& text = ini.text;
    const std::optional<HostKeyEdit> edit = plan(ini);
    if (!edit) return result(IniKeyWrite::no_section);
    const std::string now = edited_host_ini(ini, *edit);
    if (now == text) return result(IniKeyWrite::unchanged);
    // Rewritten from the first byte that changes on.
    size_t from = 0;
    while (from < text.size() && from < now.size() && text[from] == now[from]) ++from;
    while (from > 0 && text[from - 1] != '\n') --from;
    const std::string_view old = std::string_view(text).substr(from);
    ini_detail::Hasher before;
    if (ini_detail::hash_prefix(fd, static_cast<off_t>(from), before) != 1) return result(IniKeyWrite::failed);
    // As the section is saved: a new file renamed over the old one (a BBS that reads it
    // without a lock never sees it half written), or in place behind the journal where a new
    // file cannot keep the file's identity or attributes.
    const ini_detail::Replaced r = ini_detail::replace_text({.target = target,
                                                             .at = static_cast<off_t>(from),
                                                             .old = old,
                                                             .now = {std::string_view(now).substr(from)},
                                                             .file_size = static_cast<off_t>(text.size()),
                                                             .prefix = before});
    out.block = r.block;
    errno = r.error;
    return result(r.ok ? IniKeyWrite::written : IniKeyWrite::failed);
}

#include "inifile/ini_file.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "dosenv/shared_file.h"
#include "inifile/ini_io.h"
#include "inifile/ini_journal.h"
#include "inifile/ini_merge.h"
#include "inifile/ini_text.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/os.h"
#include "platform/robust_io.h"

using ini_detail::Piece;
using ini_detail::PieceReader;

namespace {

constexpr size_t kSectionChars = 29;  // what open() keeps of the section name
constexpr size_t kFindKeyChars = 99;  // the working key of a lookup
constexpr size_t kSetKeyChars = 50;   // the key part taken from a line being stored

// A file name in a directory, without doubling the separator of a root directory.
std::string join_dir(const std::string& dir, const char* name) {
    if (dir.empty()) return name;
    const char last = dir.back();
    if (last == '\\' || last == '/') return dir + name;
    const bool dos = dir.find('\\') != std::string::npos || (dir.size() >= 2 && dir[1] == ':');
    return dir + (dos ? '\\' : '/') + name;
}

// Text is handled as C strings see it: a stray NUL ends it.
std::string_view up_to_nul(std::string_view s) { return s.substr(0, s.find('\0')); }

// The key part of a key text or a whole line: up to the "=", at most `limit` characters,
// without the blanks that end it (but never its first character).
std::string_view key_part(std::string_view text, size_t limit) {
    text = up_to_nul(text);
    size_t n = 0;
    while (n < limit && n < text.size() && text[n] != '=') ++n;
    while (n > 1 && text[n - 1] == ' ') --n;
    return text.substr(0, n);
}

std::string created_comments(const char* file_name) {
    const std::time_t t = platform::now();
    char when[64];
    if (ctime_r(&t, when) == nullptr) std::snprintf(when, sizeof when, "?\n");
    std::string s = "; ";
    s += file_name;
    s += " created on ";
    s += when;  // ctime's text ends with the newline that ends the line
    s += "; by Tallowmere's class IniFile 1.5\n";
    return s;
}

// The empty line, the header and the default lines that begin a new section; `entries_at`
// is where the default lines start.
std::string new_section(const std::string& name, IniDefaultLines defaults, const char* eol, size_t& entries_at) {
    std::string s = eol;
    s += "[" + name + "]" + eol;
    entries_at = s.size();
    for (IniDefaultLines d = defaults; d != nullptr && *d != nullptr; ++d) {
        s += *d;
        s += eol;
    }
    return s;
}

}  // namespace

bool IniFile::locate(const char* file_name) {
    const std::string cwd = platform::current_dir_dos();
    if (cwd.empty()) return false;
    std::string candidates[2] = {join_dir(cwd, file_name), {}};
    const size_t sep = cwd.find_last_of("\\/");
    if (sep != std::string::npos) candidates[1] = cwd.substr(0, sep + 1) + file_name;
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        if (std::FILE* f = fopen_shared(c.c_str(), "r")) {
            path_ = c;
            fclose_shared(f);
            return true;
        }
    }
    return false;
}

bool IniFile::load_entries(PieceReader& reader) {
    Piece p;
    while (entries_.size() < static_cast<size_t>(kMaxEntries)) {
        const int r = reader.next(p);
        if (r < 0) return false;
        if (r == 0) break;
        if (!p.continuation && p.text[0] == '[') break;
        std::string_view s = p.c_str();
        if (s.size() <= 1 || s[0] == ';') continue;
        if (s.back() == '\n') s.remove_suffix(1);
        entries_.emplace_back(s);
    }
    return true;
}

IniOpen IniFile::open(const char* file_name, const char* section_name, IniDefaultLines defaults) {
    if (file_name == nullptr || section_name == nullptr) return IniOpen::failed;
    entries_.clear();
    open_name_ = section_name;
    section_ = open_name_.substr(0, kSectionChars);
    opened_ = true;

    const bool exists = locate(file_name);
    if (!exists) {
        const std::string cwd = platform::current_dir_dos();
        if (cwd.empty()) return IniOpen::failed;
        path_ = join_dir(cwd, file_name);
    }
    // A new file is only ever a new one: one that appeared meanwhile (or was held too long
    // for the probes) is left alone.
    std::FILE* f = fopen_shared(path_.c_str(), exists ? "r+" : "w+x");
    if (f == nullptr) return IniOpen::failed;
    const int fd = shared_stream_fd(f);
    const std::string host = platform::host_path(path_);
    const IniOpen result = exists                                           ? find_or_append(fd, host, defaults)
                           : create_file(fd, host, file_name, defaults) ? IniOpen::created
                                                                          : IniOpen::failed;
    fclose_shared(f);
    return result;
}

// The file did not exist: it gets the two comment lines and the new section, and leaves
// nothing behind when that cannot be written whole.
bool IniFile::create_file(int fd, const std::string& host, const char* file_name, IniDefaultLines defaults) {
    ini_detail::RewriteTarget target;
    if (!ini_detail::make_target(fd, host, target)) {
        platform::os().unlink(host.c_str());
        return false;
    }
    ini_detail::discard_journal(target);  // left from a file of this name that is gone
    size_t entries_at = 0;
    const std::string comments = created_comments(file_name);
    const std::string text = comments + new_section(open_name_, defaults, "\n", entries_at);
    entries_at += comments.size();
    if (!platform::robust_pwrite(fd, text.data(), text.size(), 0) || !platform::robust_fsync(fd)) {
        platform::os().unlink(host.c_str());
        return false;
    }
    PieceReader reader(std::string_view(text).substr(entries_at), false);
    return load_entries(reader);
}

// The file exists: a journal left by a cut-short save is rolled back first; then the
// header is looked for and the section loaded, or the section appended and its default
// lines loaded.
IniOpen IniFile::find_or_append(int fd, const std::string& host, IniDefaultLines defaults) {
    ini_detail::RewriteTarget target;
    if (!ini_detail::make_target(fd, host, target) || !ini_detail::recover_journal(target)) return IniOpen::failed;

    // A DOS program reading the file stops at an end-of-file mark that ends it: the text
    // ends before the mark, and the mark stays last.
    off_t file_size = 0;
    const off_t text_end = ini_detail::text_end_before_eof_mark(fd, file_size);
    if (text_end < 0) return IniOpen::failed;

    // The hash of the text before the end is needed only to append the section, which is
    // rare: it is taken then, in a pass of its own.
    const std::string header = "[" + open_name_ + "]\n";
    PieceReader reader(fd, 0, false, false, text_end);
    Piece p;
    const int r = reader.next_line_starting_with(header, p);
    if (r < 0) return IniOpen::failed;
    if (r == 1) return load_entries(reader) ? IniOpen::found : IniOpen::failed;

    // Appended at the end of the text, in the file's own line ends.
    const off_t at = reader.text_end();
    const char* eol = reader.first_line_end() == 2 ? "\r\n" : "\n";
    size_t entries_at = 0;
    const std::string added = new_section(open_name_, defaults, eol, entries_at);
    const std::string mark(static_cast<size_t>(file_size - text_end), ini_detail::kDosEof);
    ini_detail::Hasher before;
    if (at != text_end || ini_detail::hash_prefix(fd, at, before) != 1 ||
        !ini_detail::rewrite_from(target, at, mark, {added, mark}, file_size, before))
        return IniOpen::failed;
    PieceReader from_added(std::string_view(added).substr(entries_at), false);
    return load_entries(from_added) ? IniOpen::created : IniOpen::failed;
}

std::string_view IniFile::entry(int n) const {
    if (n < 0 || n >= entry_count()) return {};
    return entries_[static_cast<size_t>(n)];
}

int IniFile::find_key(std::string_view key_text) const {
    const std::string_view key = key_part(key_text, kFindKeyChars);
    for (size_t i = 0; i < entries_.size(); ++i) {
        const std::string& e = entries_[i];
        if (e.size() < key.size() || strncasecmp(e.data(), key.data(), key.size()) != 0) continue;
        size_t p = key.size();
        while (p < e.size() && (e[p] == ' ' || e[p] == '\t')) ++p;
        if (p < e.size() && e[p] == '=') return static_cast<int>(i);
    }
    return -1;
}

std::string_view IniFile::get(std::string_view key, std::string_view default_text) const {
    const int j = find_key(key);
    if (j < 0) return up_to_nul(default_text);
    const std::string& e = entries_[static_cast<size_t>(j)];
    size_t v = e.find('=') + 1;
    while (v < e.size() && e[v] == ' ') ++v;
    return std::string_view(e).substr(v);
}

bool IniFile::is_true(std::string_view key) const {
    const std::string_view v = get(key);
    return !v.empty() && std::strchr("Yy1tT", v[0]) != nullptr;
}

bool IniFile::is_false(std::string_view key) const {
    const std::string_view v = get(key);
    return !v.empty() && std::strchr("Nn0fF", v[0]) != nullptr;
}

bool IniFile::set(std::string_view entry_line) {
    const std::string line(up_to_nul(entry_line));
    const int j = find_key(key_part(line, kSetKeyChars));
    if (j >= 0) {
        std::string& e = entries_[static_cast<size_t>(j)];
        if (e != line) dirty_ = true;
        e = line;
        return true;
    }
    if (entries_.size() >= static_cast<size_t>(kMaxEntries)) return false;
    dirty_ = true;
    entries_.push_back(line);
    return true;
}

bool IniFile::close() {
    bool ok = true;
    if (dirty_) {
        if (!opened_) {
            // Lines stored with no section opened have nowhere to go.
            ok = entries_.empty();
        } else if (std::FILE* f = fopen_shared(path_.c_str(), "r+")) {
            ok = save_section(shared_stream_fd(f), platform::host_path(path_));
            fclose_shared(f);
        } else {
            ok = false;
        }
    }
    entries_.clear();
    section_.clear();
    opened_ = false;
    return ok;
}

// Builds the file's new text from the section header on, in memory, and hands it to the
// journalled rewrite. The text before the header is only streamed through for the search.
bool IniFile::save_section(int fd, const std::string& host) {
    ini_detail::RewriteTarget target;
    if (!ini_detail::make_target(fd, host, target) || !ini_detail::recover_journal(target)) return false;

    // The text ends before an end-of-file mark that ends the file; the mark is written
    // back after the new text, so it stays last.
    off_t file_size = 0;
    const off_t text_end = ini_detail::text_end_before_eof_mark(fd, file_size);
    if (text_end < 0) return false;
    const std::string eof_mark(static_cast<size_t>(file_size - text_end), ini_detail::kDosEof);

    // The header: any line that begins with the bracketed name.
    const std::string header = "[" + open_name_ + "]";
    PieceReader scan(fd, 0, false, true, text_end);
    Piece p;
    int r = scan.next_line_starting_with(header, p);
    if (r < 0) return false;
    const bool found = r == 1;
    const off_t at = found ? p.end : scan.text_end();
    const ini_detail::Hasher before = scan.hash();  // of the text before `at`, never rewritten

    if (!found) {
        // The section has gone from the file (removed by another program). Its entries get
        // their header back rather than landing in whatever section ends the file.
        if (entries_.empty()) return true;
        const std::string eol = scan.first_line_end() == 2 ? "\r\n" : "\n";
        std::string now = eol + header + eol;
        for (const std::string& e : entries_) now += e + eol;
        if (at != text_end) return false;
        return ini_detail::rewrite_from(target, at, eof_mark, {now, eof_mark}, file_size, before);
    }

    // The old section: up to the next header line or the end of the text.
    off_t tail_from = -1;
    Piece q;
    while ((r = scan.next(q)) == 1) {
        if (!q.continuation && q.text[0] == '[') {
            tail_from = q.start;
            break;
        }
    }
    if (r < 0) return false;
    const off_t section_end = tail_from >= 0 ? tail_from : scan.text_end();
    if (tail_from < 0 && section_end != text_end) return false;
    // A last section is read with the mark after it, which the rewrite replaces too.
    const off_t old_end = tail_from >= 0 ? section_end : file_size;
    std::string old;
    if (!ini_detail::read_range(fd, at, static_cast<size_t>(old_end - at), old) ||
        old.size() != static_cast<size_t>(old_end - at))
        return false;
    // Lines written into the file take its own line end, that of its first line.
    const std::string eol = scan.first_line_end() == 2 ? "\r\n" : "\n";

    const std::vector<std::string_view> entries(entries_.begin(), entries_.end());
    ini_detail::SectionMerge merged = ini_detail::merge_section(
        std::string_view(old).substr(0, static_cast<size_t>(section_end - at)), p.line_end(), p.terminated(), entries,
        eol);
    std::string& now = merged.text;

    if (tail_from < 0) {
        const std::string_view final_eol =
            !merged.last_terminated && !merged.line_end_added ? std::string_view(eol) : "";
        return ini_detail::rewrite_from(target, at, old, {now, final_eol, eof_mark}, file_size, before);
    }

    // The next section and everything after it stay as they are, behind one empty line.
    now += eol;
    // The last line read is the text's last: whether it ended shows in its last byte.
    char last = 0;
    if (platform::robust_pread(fd, &last, 1, text_end - 1) != 1) return false;
    const std::string_view final_eol = last != '\n' && last != '\r' ? std::string_view(eol) : "";
    if (final_eol.empty() && now.size() == old.size())  // the rest need not even be read
        return ini_detail::rewrite_from(target, at, old, {now}, file_size, before);
    const size_t section_len = old.size();
    if (!ini_detail::read_to_end(fd, tail_from, old) || old.size() != static_cast<size_t>(file_size - at)) return false;
    const std::string_view tail = std::string_view(old).substr(section_len, static_cast<size_t>(text_end - tail_from));
    return ini_detail::rewrite_from(target, at, old, {now, tail, final_eol, eof_mark}, file_size, before);
}

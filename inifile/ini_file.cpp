#include "inifile/ini_file.h"

#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

#include "dosenv/shared_file.h"
#include "inifile/ini_journal.h"
#include "inifile/ini_text.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/os.h"

using ini_detail::Piece;
using ini_detail::PieceReader;

namespace {

constexpr size_t kFindKeyChars = 99;  // the working key of a lookup
constexpr size_t kSetKeyChars = 50;   // the key part taken from a line being stored
constexpr unsigned char kWrittenMark = 0xFE;

// A file name in a directory, without doubling the separator of a root directory.
std::string join_dir(const std::string& dir, const char* name) {
    if (dir.empty()) return name;
    const char last = dir.back();
    if (last == '\\' || last == '/') return dir + name;
    const bool dos = dir.find('\\') != std::string::npos || (dir.size() >= 2 && dir[1] == ':');
    return dir + (dos ? '\\' : '/') + name;
}

void copy_value(char (&out)[260], const char* text) { std::snprintf(out, sizeof out, "%s", text); }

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

IniFile::~IniFile() { free_entries(); }

void IniFile::init() {
    section[0] = 0;
    value[0] = 0;
    path.clear();
    dirty = 0;
    for (char*& e : entries) e = nullptr;
    open_name_.clear();
    opened_ = false;
}

void IniFile::free_entries() {
    for (char*& e : entries) {
        std::free(e);
        e = nullptr;
    }
}

int IniFile::locate(const char* file_name) {
    if (file_name == nullptr) return 0;
    const std::string cwd = platform::current_dir_dos();
    if (cwd.empty()) return 0;
    std::string candidates[2] = {join_dir(cwd, file_name), {}};
    const size_t sep = cwd.find_last_of("\\/");
    if (sep != std::string::npos) candidates[1] = cwd.substr(0, sep + 1) + file_name;
    for (const std::string& c : candidates) {
        if (c.empty()) continue;
        if (std::FILE* f = fopen_shared(c.c_str(), "r")) {
            path = c;
            fclose_shared(f);
            return 1;
        }
    }
    return 0;
}

int IniFile::load_entries(PieceReader& reader) {
    int slot = 0;
    while (slot < kMaxEntries && entries[slot] != nullptr) ++slot;
    Piece p;
    while (slot < kMaxEntries) {
        const int r = reader.next(p);
        if (r < 0) return -1;
        if (r == 0) break;
        if (!p.continuation && p.text[0] == '[') break;
        const char* s = p.c_str();
        size_t len = std::strlen(s);
        if (len <= 1 || s[0] == ';') continue;
        if (s[len - 1] == '\n') --len;
        char* e = static_cast<char*>(std::malloc(len + 1));
        if (e == nullptr) return 0;
        std::memcpy(e, s, len);
        e[len] = 0;
        entries[slot++] = e;
    }
    return 1;
}

int IniFile::open(const char* file_name, const char* section_name, IniDefaultLines defaults,
                  IniSectionCallback callback) {
    if (file_name == nullptr || section_name == nullptr) return 0;
    free_entries();
    std::snprintf(section, sizeof section, "%s", section_name);
    open_name_ = section_name;
    opened_ = true;

    bool created = false;
    std::FILE* f = nullptr;
    if (locate(file_name)) {
        f = fopen_shared(path.c_str(), "r+");
    } else {
        const std::string cwd = platform::current_dir_dos();
        if (cwd.empty()) return 0;
        path = join_dir(cwd, file_name);
        // Only ever a new file: one that appeared meanwhile (or was held too long for the
        // probes) is left alone.
        f = fopen_shared(path.c_str(), "w+x");
        created = true;
    }
    if (f == nullptr) return 0;
    const int fd = shared_stream_fd(f);
    const std::string host = platform::host_path(path);
    ini_detail::RewriteTarget target;
    bool found = false;
    bool ok = ini_detail::make_target(fd, host, target);

    if (!ok && created) {
        platform::os().unlink(host.c_str());
    } else if (created) {
        ini_detail::discard_journal(target);  // left from a file of this name that is gone
        size_t entries_at = 0;
        const std::string comments = created_comments(file_name);
        const std::string text = comments + new_section(open_name_, defaults, "\n", entries_at);
        entries_at += comments.size();
        int r;
        ok = ini_detail::write_all_at(fd, text.data(), text.size(), 0);
        if (ok) {
            do {
                r = platform::os().fsync(fd);
            } while (r != 0 && errno == EINTR);
            ok = r == 0;
        }
        if (!ok) {
            // The file did not exist before; leave none behind rather than a partial one.
            platform::os().unlink(host.c_str());
        } else {
            const std::string lines = text.substr(entries_at);
            PieceReader reader(lines, false);
            ok = load_entries(reader) == 1;
        }
    } else if (ok) {
        ok = ini_detail::recover_journal(target);
        if (ok) {
            const std::string header = "[" + open_name_ + "]\n";
            // A DOS program reading the file stops at an end-of-file mark that ends it:
            // the text ends before the mark, and the mark stays last.
            off_t file_size = 0;
            const off_t text_end = ini_detail::text_end_before_eof_mark(fd, file_size);
            ok = text_end >= 0;
            // The hash of the text before the end is needed only to append the section,
            // which is rare: it is taken then, in a pass of its own.
            PieceReader reader(fd, 0, false, false, text_end);
            Piece p;
            const int r = ok ? reader.next_line_starting_with(header, p) : -1;
            found = r == 1;
            if (r < 0) {
                ok = false;
            } else if (found) {
                ok = load_entries(reader) == 1;
            } else {
                // Append the section at the end of the text, in the file's own line ends.
                const off_t at = reader.text_end();
                const char* eol = reader.first_line_end() == 2 ? "\r\n" : "\n";
                size_t entries_at = 0;
                const std::string added = new_section(open_name_, defaults, eol, entries_at);
                const std::string mark(static_cast<size_t>(file_size - text_end), ini_detail::kDosEof);
                ini_detail::Hasher before;
                ok = at == text_end && ini_detail::hash_prefix(fd, at, before) == 1 &&
                     ini_detail::rewrite_from(target, at, mark, {added, mark}, file_size, before);
                if (ok) {
                    const std::string lines = added.substr(entries_at);
                    PieceReader from_added(lines, false);
                    ok = load_entries(from_added) == 1;
                }
            }
        }
    }
    fclose_shared(f);
    if (!ok) return 0;
    if (found) return 1;
    return callback != nullptr ? -1 - callback(*this) : -1;
}

const char* IniFile::line(int n) {
    value[0] = 0;
    if (n >= 0 && n < kMaxEntries && entries[n] != nullptr) copy_value(value, entries[n]);
    return value;
}

int IniFile::find_entry(const char* key_text, const bool* skip) const {
    if (key_text == nullptr) return -1;
    char key[kFindKeyChars + 1];
    size_t n = 0;
    while (n < kFindKeyChars && key_text[n] != 0 && key_text[n] != '=') {
        key[n] = key_text[n];
        ++n;
    }
    while (n > 1 && key[n - 1] == ' ') --n;
    key[n] = 0;
    for (int i = 0; i < kMaxEntries && entries[i] != nullptr; ++i) {
        if (skip != nullptr && skip[i]) continue;
        const char* e = entries[i];
        if (strncasecmp(e, key, n) != 0) continue;
        const char* p = e + n;
        while (*p == ' ' || *p == '\t') ++p;
        if (*p == '=') return i;
    }
    return -1;
}

int IniFile::find_key(const char* key_text) { return find_entry(key_text, nullptr); }

const char* IniFile::get(const char* key, char* copy_out, const char* default_text) {
    value[0] = 0;
    const int j = find_key(key);
    if (j >= 0) {
        const char* v = std::strchr(entries[j], '=') + 1;
        while (*v == ' ') ++v;
        copy_value(value, v);
    } else if (default_text != nullptr && default_text[0] != 0) {
        copy_value(value, default_text);
    }
    if (copy_out != nullptr && copy_out != value) std::strcpy(copy_out, value);
    return value;
}

int IniFile::is_true(const char* key) {
    get(key, nullptr, nullptr);
    return value[0] != 0 && std::strchr("Yy1tT", value[0]) != nullptr;
}

int IniFile::is_false(const char* key) {
    get(key, nullptr, nullptr);
    return value[0] != 0 && std::strchr("Nn0fF", value[0]) != nullptr;
}

int IniFile::set(const char* entry_line) {
    if (entry_line == nullptr) return 0;
    char key[kSetKeyChars + 1];
    size_t n = 0;
    while (n < kSetKeyChars && entry_line[n] != 0 && entry_line[n] != '=') {
        key[n] = entry_line[n];
        ++n;
    }
    while (n > 1 && key[n - 1] == ' ') --n;
    key[n] = 0;
    const size_t len = std::strlen(entry_line);
    const int j = find_key(key);
    if (j >= 0) {
        if (std::strcmp(entries[j], entry_line) != 0) dirty = 1;
        // A fresh block, so a line that points into the old one is still whole when copied.
        char* e = static_cast<char*>(std::malloc(len + 1));
        if (e == nullptr) return 0;
        std::memcpy(e, entry_line, len + 1);
        std::free(entries[j]);
        entries[j] = e;
        return 1;
    }
    int slot = 0;
    while (slot < kMaxEntries && entries[slot] != nullptr) ++slot;
    if (slot == kMaxEntries) return 0;
    char* e = static_cast<char*>(std::malloc(len + 1));
    if (e == nullptr) return 0;
    dirty = 1;
    std::memcpy(e, entry_line, len + 1);
    entries[slot] = e;
    return 1;
}

bool IniFile::close() {
    bool ok = true;
    if (dirty) {
        if (!opened_) {
            // Lines stored with no section opened have nowhere to go.
            ok = entries[0] == nullptr;
        } else if (std::FILE* f = fopen_shared(path.c_str(), "r+")) {
            ok = save_section(shared_stream_fd(f), platform::host_path(path));
            fclose_shared(f);
        } else {
            ok = false;
        }
    }
    free_entries();
    section[0] = 0;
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
    const bool found = r == 1;
    if (r < 0) return false;
    const off_t at = found ? p.end : scan.text_end();
    const ini_detail::Hasher before = scan.hash();  // of the text before `at`, never rewritten

    bool written[kMaxEntries] = {};
    auto mark = [&](int j) {
        written[j] = true;
        if (entries[j][0] != 0) entries[j][0] = static_cast<char>(kWrittenMark);
    };
    int count = 0;
    while (count < kMaxEntries && entries[count] != nullptr) ++count;

    std::string now;  // the new text from `at`, up to what is reused of the old
    if (!found) {
        // The section has gone from the file (removed by another program). Its entries get
        // their header back rather than landing in whatever section ends the file.
        if (count == 0) return true;
        const std::string eol = scan.first_line_end() == 2 ? "\r\n" : "\n";
        now = eol + header + eol;
        for (int i = 0; i < count; ++i) now += entries[i] + eol;
        if (at != text_end) return false;
        return ini_detail::rewrite_from(target, at, eof_mark, {now, eof_mark}, file_size, before);
    }

    // The old section: its pieces up to the next header line or the end of the file.
    std::vector<Piece> lines;
    off_t tail_from = -1;
    Piece q;
    while ((r = scan.next(q)) == 1) {
        if (!q.continuation && q.text[0] == '[') {
            tail_from = q.start;
            break;
        }
        lines.push_back(q);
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

    // The text so far ends inside a line: only a line feed ends one for a reader.
    bool open_line = !p.line_end();
    bool last_terminated = lines.empty() ? p.terminated() : lines.back().terminated();
    auto keep = [&](const Piece& piece) {
        now.append(old, static_cast<size_t>(piece.start - at), static_cast<size_t>(piece.end - piece.start));
        open_line = !piece.line_end();
        // The line stands where it stood: it is the entry loaded from it, written once.
        std::string text = piece.c_str();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        for (int i = 0; i < count; ++i)
            if (!written[i] && text == entries[i]) {
                mark(i);
                break;
            }
    };
    for (const Piece& l : lines) {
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
            std::string key(l.c_str(), static_cast<size_t>(eq - l.c_str()));
            while (key.size() > 1 && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
            const int j = find_entry(key.c_str(), written);
            if (j >= 0) {
                now += entries[j];
                now += eol;
                mark(j);
                open_line = false;
                continue;
            }
        }
        keep(l);
    }

    // Entries the file did not have, after the old lines; a last line without a line end
    // gets one first, so they do not join it.
    bool final_newline = false;
    for (int i = 0; i < count; ++i) {
        if (written[i]) continue;
        if (open_line) {
            now += eol;
            open_line = false;
            final_newline = true;
        }
        now += entries[i];
        now += eol;
    }

    if (tail_from < 0) {
        const std::string_view final_eol = !last_terminated && !final_newline ? std::string_view(eol) : "";
        return ini_detail::rewrite_from(target, at, old, {now, final_eol, eof_mark}, file_size, before);
    }

    // The next section and everything after it stay as they are, behind one empty line.
    now += eol;
    // The last line read is the text's last: whether it ended shows in its last byte.
    char last = 0;
    ssize_t got;
    do {
        got = platform::os().pread(fd, &last, 1, text_end - 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) return false;
    last_terminated = last == '\n' || last == '\r';
    const std::string_view final_eol = !last_terminated ? std::string_view(eol) : "";
    if (final_eol.empty() && now.size() == old.size())  // the rest need not even be read
        return ini_detail::rewrite_from(target, at, old, {now}, file_size, before);
    const size_t section_len = old.size();
    if (!ini_detail::read_to_end(fd, tail_from, old) || old.size() != static_cast<size_t>(file_size - at)) return false;
    const std::string_view tail = std::string_view(old).substr(section_len, static_cast<size_t>(text_end - tail_from));
    return ini_detail::rewrite_from(target, at, old, {now, tail, final_eol, eof_mark}, file_size, before);
}

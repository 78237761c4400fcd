// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "dosenv/shared_file.h"
#include "inifile/ini_io.h"
#include "inifile/ini_journal.h"
#include "inifile/ini_merge.h"
#include "inifile/ini_replace.h"
#include "inifile/ini_text.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/robust_io.h"
#include "platform/signals.h"

using ini_detail::Line;
using ini_detail::LineReader;

namespace {

constexpr size_t kSectionChars = 29;  // what open() keeps of the section name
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

// What follows a line's "=", without the spaces that begin it ("" without an "=").
std::string_view value_of(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return {};
    size_t v = eq + 1;
    while (v < line.size() && line[v] == ' ') ++v;
    return line.substr(v);
}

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

// The empty line, the header and the default lines that begin a new section.
std::string new_section(const std::string& name, IniDefaultLines defaults, const char* eol) {
    std::string s = eol;
    s += "[" + name + "]" + eol;
    for (IniDefaultLines d = defaults; d != nullptr && *d != nullptr; ++d) {
        s += *d;
        s += eol;
    }
    return s;
}

// A header line taken by the lenient rule (it begins with the bracketed name) but not
// written exactly so: the exact header, and what followed the name on the line as a comment
// line of its own, so the lister, which looks for the exact header, finds this section,
// nothing the sysop wrote is lost, and no text of the old header line becomes a key line.
std::string exact_header(const Line& h, const std::string& header, std::string_view eol) {
    std::string_view rest = h.text;
    rest.remove_prefix(std::min(rest.size(), header.size()));
    if (!rest.empty() && rest.back() == '\n') rest.remove_suffix(1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\r'))
        rest.remove_prefix(1);
    const std::string_view own_eol = h.raw_line_end().empty() ? eol : h.raw_line_end();
    std::string s = header;
    s += own_eol;
    if (rest.find_first_not_of(" \t\r") != std::string_view::npos) {
        if (rest.front() != ';') s += "; ";
        s += rest;
        s += own_eol;
    }
    return s;
}

bool header_is_exact(const Line& h, const std::string& header) {
    std::string_view t = h.text;
    if (!t.empty() && t.back() == '\n') t.remove_suffix(1);
    return t == header;
}

// For a step that failed without a system call saying why (the file changed under the lock).
bool fail_with(int error) {
    errno = error;
    return false;
}

// Opened to be changed: locked, and the file the name stands for once the lock is held.
platform::FileHandle open_for_writing(const std::string& name) {
    return open_shared(name.c_str(), O_RDWR, SharingMode::deny_read, kSettingsWriteBudget);
}

platform::FileHandle open_for_reading(const std::string& name, RetryBudget budget = kSettingsFileBudget) {
    return open_shared(name.c_str(), O_RDONLY, budget);
}

}  // namespace

// The places the file is looked for: the current directory, then its parent.
std::vector<std::string> IniFile::candidates(const char* file_name) {
    const std::string cwd = platform::current_dir_dos();
    std::vector<std::string> v;
    if (cwd.empty()) return v;
    v.push_back(join_dir(cwd, file_name));
    const size_t sep = cwd.find_last_of("\\/");
    if (sep != std::string::npos) v.push_back(cwd.substr(0, sep + 1) + file_name);
    return v;
}

bool IniFile::has_journal(const std::string& name) {
    const std::string host = platform::host_path(name);
    struct stat st;
    return !host.empty() && platform::robust_stat((host + "-journal").c_str(), st);
}

bool IniFile::load_entries(LineReader& reader, bool from_file) {
    Line l;
    while (entries_.size() < static_cast<size_t>(kMaxEntries)) {
        const int r = reader.next(l);
        if (r < 0) return false;
        if (r == 0) break;
        if (l.text[0] == '[') break;
        std::string_view s = l.c_str();
        if (s.size() <= 1 || s[0] == ';') continue;
        if (s.back() == '\n') s.remove_suffix(1);
        entries_.push_back({std::string(s), from_file ? std::string(s) : std::string(), from_file});
    }
    return true;
}

void IniFile::add_defaults(IniDefaultLines defaults, bool in_file) {
    for (IniDefaultLines d = defaults; d != nullptr && *d != nullptr; ++d) {
        if (entries_.size() >= static_cast<size_t>(kMaxEntries)) break;
        // The line as it was loaded, though not yet in the file, for get_loaded().
        entries_.push_back({*d, *d, in_file});
    }
    if (!in_file && !entries_.empty()) dirty_ = true;
}

bool IniFile::begin_open(const char* file_name, const char* section_name, bool read_only) {
    held_.reset();
    dirty_ = false;
    if (file_name == nullptr || section_name == nullptr) return false;
    entries_.clear();
    open_name_ = section_name;
    section_ = open_name_.substr(0, kSectionChars);
    opened_ = true;
    read_only_ = read_only;
    return true;
}

IniOpened IniFile::load_found(platform::FileHandle f, IniDefaultLines defaults, ScanFor why, bool may_write) {
    IniOpened out;
    errno = 0;
    out.status = load(f.get(), platform::host_path(path_), defaults, why, may_write, out);
    if (out.status == IniOpen::failed && out.problem.what == IniProblem::What::none)
        out.problem = {IniProblem::What::read, errno != 0 ? errno : EIO};
    // A section appended by a new file leaves this descriptor on the old one; the new file,
    // locked as well, is kept instead.
    if (hold_ && why == ScanFor::load && out.status != IniOpen::failed)
        held_ = replacement_ ? std::move(replacement_) : std::move(f);
    replacement_.reset();
    return out;
}

IniOpened IniFile::open_read_only(const char* file_name, const char* section_name, IniDefaultLines defaults) {
    if (!begin_open(file_name, section_name, true)) return {};
    int error = 0;  // why the file in the current directory could not be opened
    for (const std::string& c : candidates(file_name)) {
        // A journal left by a cut-short save is rolled back when the file may be written;
        // otherwise the load reads the text it restores.
        const bool roll_back = has_journal(c) && platform::robust_access(platform::host_path(c).c_str(), W_OK);
        platform::FileHandle f = roll_back ? open_for_writing(c) : platform::FileHandle();
        const bool may_write = static_cast<bool>(f);
        if (!f) f = open_for_reading(c);
        if (f) {
            path_ = c;
            return load_found(std::move(f), defaults, ScanFor::look, may_write);
        }
        if (error == 0) error = errno;
    }
    const std::string cwd = platform::current_dir_dos();
    path_ = join_dir(cwd.empty() ? std::string(".") : cwd, file_name);
    // Something of that name that could not be opened (a directory, a FIFO, a dangling
    // link, a file unreadable or held too long) is no missing file, as open() finds when
    // its create is refused: the defaults would be shown for settings that exist.
    const std::string host = platform::host_path(path_);
    struct stat st;
    if (!cwd.empty() && !host.empty() && platform::robust_lstat(host.c_str(), st))
        return {IniOpen::failed, {IniProblem::What::read, error}, {}};
    add_defaults(defaults, false);
    return {IniOpen::created, {}, {}};
}

IniOpened IniFile::open(const char* file_name, const char* section_name, IniDefaultLines defaults) {
    if (!begin_open(file_name, section_name, false)) return {};
    // The first place where the file can be read is where it is; there it is opened for
    // writing when it may be written, and otherwise loaded to be looked at, and every save
    // will say that it fails.
    for (const std::string& c : candidates(file_name)) {
        if (platform::FileHandle f = open_for_writing(c)) {
            path_ = c;
            return load_found(std::move(f), defaults, ScanFor::load, true);
        }
        const int e = errno;
        // A file this user may write was refused for the lock: the wait is over, so one
        // more try for reading, not a second wait (a reader's lock still lets it be read).
        const std::string host = platform::host_path(c);
        const bool locked =
            (e == EACCES || e == EBUSY) && !host.empty() && platform::robust_access(host.c_str(), W_OK);
        if (platform::FileHandle f = open_for_reading(c, locked ? kSecondLookBudget : kSettingsFileBudget)) {
            path_ = c;
            IniOpened out = load_found(std::move(f), defaults, ScanFor::look, false);
            // Said also when the load failed, unless the file is refused for its line ends.
            if (out.problem.what != IniProblem::What::cr_only) out.problem = {IniProblem::What::write, e};
            return out;
        }
        if (locked) {
            path_ = c;
            return {IniOpen::failed, {IniProblem::What::write, e}, {}};
        }
    }
    const std::string cwd = platform::current_dir_dos();
    if (cwd.empty()) return {IniOpen::failed, {IniProblem::What::create, errno}, {}};
    path_ = join_dir(cwd, file_name);
    // A new file is only ever a new one: one that appeared meanwhile (or was held too
    // long for the probes) is left alone.
    platform::FileHandle f = open_shared(path_.c_str(), O_RDWR | O_CREAT | O_EXCL, SharingMode::deny_read, kSettingsFileBudget);
    if (!f) return {IniOpen::failed, {IniProblem::What::create, errno}, {}};
    if (!create_file(f.get(), platform::host_path(path_), file_name, defaults))
        return {IniOpen::failed, {IniProblem::What::create, errno}, {}};
    return {IniOpen::created, {}, {}};
}

// The file did not exist: it gets the two comment lines and the new section, and leaves
// nothing behind when that cannot be written whole.
bool IniFile::create_file(int fd, const std::string& host, const char* file_name, IniDefaultLines defaults) {
    ini_detail::RewriteTarget target;
    if (!ini_detail::make_target(fd, host, target)) {
        const int e = errno;
        platform::robust_unlink(host.c_str());
        return fail_with(e);
    }
    ini_detail::discard_journal(target);  // left from a file of this name that is gone
    const std::string text = created_comments(file_name) + new_section(open_name_, defaults, "\n");
    if (!platform::robust_pwrite(fd, text.data(), text.size(), 0) || !platform::robust_fsync(fd)) {
        const int e = errno;
        platform::robust_unlink(host.c_str());
        return fail_with(e);
    }
    add_defaults(defaults, true);
    return true;
}

// The header is the first line that begins with the bracketed name, letters in either case,
// whatever follows the "]": the same line for loading and for saving. One that is not
// exactly the bracketed name is put right by the next save. 1 found (`h` is the header line,
// read), 0 not there, -1 a read failed.
int IniFile::find_header(LineReader& reader, Line& h) const {
    const int r = reader.find_line_starting_with("[" + open_name_ + "]");
    if (r != 1) return r;
    return reader.next(h) == 1 ? 1 : -1;
}

// What the opening steps found: where the text lies and, when it is there, the header line,
// with the reader just after it.
struct IniFile::Scan {
    ini_detail::RewriteTarget target;
    bool restored = false;  // the journal's text is read in place of the file's
    std::string text;       // that text
    off_t size = 0;         // the file's length
    off_t text_start = 0;   // after a byte order mark
    off_t text_end = 0;     // before a run of end-of-file marks that ends the file
    std::optional<LineReader> reader;
    Line header;
    bool found = false;
};

// The opening steps of every load and save, written once: the file examined; a journal left
// by a cut-short save rolled back (a reader that may not write, or whose roll-back failed,
// reads the text the journal restores instead); where the text ends before a DOS end-of-file
// mark (a DOS program stops there; the mark stays last); a byte order mark, which belongs to
// the file and not to its first line; the header; and the refusal of a file whose lines end
// in CR alone, which is one line for DOS and the BBS, so a section written there would be
// seen by neither. False when a step failed: errno says why, or `problem` for a CR-only file.
bool IniFile::scan(int fd, const std::string& host, ScanFor why, bool may_write, Scan& s, IniProblem& problem) const {
    if (!ini_detail::make_target(fd, host, s.target)) return false;
    const bool rolled_back = may_write && ini_detail::recover_journal(s.target);
    if (!rolled_back && why != ScanFor::look) return false;
    if (!rolled_back && ini_detail::journal_exists(s.target)) {
        if (!ini_detail::text_before_journal(s.target, s.text)) return false;
        s.restored = true;
    }
    if (s.restored) {
        s.size = static_cast<off_t>(s.text.size());
        size_t end = s.text.size();
        while (end > 0 && s.text[end - 1] == ini_detail::kDosEof) --end;
        s.text_end = static_cast<off_t>(end);
        s.text_start = static_cast<off_t>(ini_detail::bom_length(std::string_view(s.text).substr(0, end)));
        s.reader.emplace(std::string_view(s.text).substr(0, end), static_cast<size_t>(s.text_start));
    } else {
        s.text_end = ini_detail::text_end_before_eof_mark(fd, s.size);
        if (s.text_end < 0) return false;
        s.text_start = ini_detail::bom_at(fd, s.text_end);
        if (s.text_start < 0) return false;
        // Only a save needs the hash of what is read before the header.
        s.reader.emplace(fd, s.text_start, why == ScanFor::save, s.text_end);
    }
    const int r = find_header(*s.reader, s.header);
    if (r < 0) return false;
    s.found = r == 1;
    // Only a text without a line feed can end its lines in CR alone: the whole text is read
    // for that test only then.
    const bool no_line_feed =
        s.found ? s.header.start == s.text_start && !s.header.line_end() : s.reader->first_line_end() == 0;
    if (!no_line_feed) return true;
    std::string text;
    if (s.restored) {
        text = s.text.substr(0, static_cast<size_t>(s.text_end));
    } else if (!ini_detail::read_range(fd, 0, static_cast<size_t>(s.text_end), text)) {
        return false;
    }
    if (!ini_detail::cr_only_line_ends(text)) return true;
    problem = {IniProblem::What::cr_only, 0};
    return false;
}

// Loads the section whose header `find_header` found: its entries, or the default lines
// when nothing is under it.
IniOpen IniFile::load_section(LineReader& reader, const Line& h, IniDefaultLines defaults) {
    if (!load_entries(reader, true)) return IniOpen::failed;
    if (!header_is_exact(h, "[" + open_name_ + "]")) dirty_ = true;
    if (!entries_.empty()) return IniOpen::found;
    add_defaults(defaults, false);
    return IniOpen::created;
}

// The file exists: the section is loaded, or (for open()) appended and its default lines
// loaded. A file that is only looked at gets a missing section's default lines in memory alone.
IniOpen IniFile::load(int fd, const std::string& host, IniDefaultLines defaults, ScanFor why, bool may_write,
                      IniOpened& out) {
    Scan s;
    if (!scan(fd, host, why, may_write, s, out.problem)) return IniOpen::failed;
    if (s.found) return load_section(*s.reader, s.header, defaults);
    if (why != ScanFor::load) {
        add_defaults(defaults, false);
        return IniOpen::created;
    }

    // Appended at the end of the text, in the file's own line ends. (The hash of the text
    // before it is needed only here, so it is taken in a pass of its own.)
    const off_t at = s.reader->text_end();
    const char* eol = s.reader->first_line_end() == 2 ? "\r\n" : "\n";
    const std::string added = new_section(open_name_, defaults, eol);
    const std::string mark(static_cast<size_t>(s.size - s.text_end), ini_detail::kDosEof);
    ini_detail::Hasher before;
    if (at != s.text_end || ini_detail::hash_prefix(fd, at, before) != 1) {
        if (errno == 0) errno = EIO;
        return IniOpen::failed;
    }
    const ini_detail::Replaced r = ini_detail::replace_text(
        {.target = s.target, .at = at, .old = mark, .now = {added, mark}, .file_size = s.size, .prefix = before,
         .keep = hold_ ? &replacement_ : nullptr});
    if (!r.ok) {
        out.problem = {IniProblem::What::update, r.error};
        out.block = r.block;
        return IniOpen::failed;
    }
    add_defaults(defaults, true);
    return IniOpen::created;
}

std::string_view IniFile::entry(int n) const {
    if (n < 0 || n >= entry_count()) return {};
    return entries_[static_cast<size_t>(n)].text;
}

int IniFile::find_key(std::string_view key_text) const {
    const std::string_view key = key_part(key_text, ini_detail::kLookupKeyChars);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (ini_detail::entry_has_key(entries_[i].text, key)) return static_cast<int>(i);
    return -1;
}

std::string_view IniFile::get_loaded(std::string_view key, std::string_view default_text) const {
    const int j = find_key(key);
    if (j < 0) return up_to_nul(default_text);
    const Entry& e = entries_[static_cast<size_t>(j)];
    return value_of(e.loaded.empty() ? e.text : e.loaded);
}

std::string_view IniFile::get(std::string_view key, std::string_view default_text) const {
    const int j = find_key(key);
    if (j < 0) return up_to_nul(default_text);
    return value_of(entries_[static_cast<size_t>(j)].text);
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
        std::string& e = entries_[static_cast<size_t>(j)].text;
        if (e != line) dirty_ = true;
        e = line;
        return true;
    }
    if (entries_.size() >= static_cast<size_t>(kMaxEntries)) return false;
    dirty_ = true;
    entries_.push_back({line, {}, false});
    return true;
}

IniSaved IniFile::save() {
    IniSaved out;
    if (!dirty_ || read_only_) return out;
    // Lines stored with no section opened have nowhere to go.
    if (!opened_) {
        out.ok = entries_.empty();
        return out;
    }
    // Nothing ends the program halfway through a save.
    const platform::EndSignalsHeld hold;
    platform::FileHandle f = std::move(held_);
    if (!f) f = open_for_writing(path_);
    if (!f) {
        out.ok = false;
        out.problem = {IniProblem::What::write, errno};
        return out;
    }
    errno = 0;
    out.ok = save_section(f.get(), platform::host_path(path_), out);
    if (!out.ok && out.problem.what == IniProblem::What::none)
        out.problem = {IniProblem::What::update, errno != 0 ? errno : EIO};
    f.reset();
    if (out.ok) dirty_ = false;
    return out;
}

void IniFile::forget_changes() {
    std::vector<Entry> kept;
    for (Entry& e : entries_) {
        if (!e.from_file) continue;
        e.text = e.loaded;
        kept.push_back(std::move(e));
    }
    entries_ = std::move(kept);
    dirty_ = false;
}

IniSaved IniFile::close() {
    const IniSaved saved = save();
    held_.reset();
    entries_.clear();
    section_.clear();
    opened_ = false;
    read_only_ = false;
    return saved;
}

// After a save the entries are what the section now holds, as the next load would find them.
void IniFile::take_saved(std::string_view section_lines) {
    std::vector<Entry> before = std::move(entries_);
    entries_.clear();
    LineReader reader(section_lines);
    if (!load_entries(reader, true) || entries_.empty()) {
        entries_ = std::move(before);
        for (Entry& e : entries_) {
            e.loaded = e.text;
            e.from_file = true;
        }
    }
}

// Builds the file's new text from the section header on, in memory, and hands it to the
// replacement of the file. The text before the header is only streamed through. False with
// errno (or out.problem) saying why when the file keeps its old text.
// One save's view of the file, found by its scan: where the rewrite starts, the hash of what
// stays before it, the file's own line end and its end-of-file mark.
struct IniFile::SavePass {
    int fd;
    IniSaved& out;
    Scan scan;
    off_t at = 0;               // nothing before it is ever rewritten
    ini_detail::Hasher before;  // the hash of the bytes before `at`, for the journal of a rewrite in place
    std::string eol;            // lines written into the file take its own line end, that of its first line
    std::string eof_mark;       // written back after the new text, so it stays last

    SavePass(int file, IniSaved& result) : fd(file), out(result) {}

    bool begin(bool fix_header) {
        LineReader& reader = *scan.reader;
        eof_mark.assign(static_cast<size_t>(scan.size - scan.text_end), ini_detail::kDosEof);
        // A header that is put right is rewritten too.
        at = !scan.found ? reader.text_end() : fix_header ? scan.header.start : scan.header.end;
        if (scan.text_start > 0 || fix_header || !scan.found) {
            const int r = ini_detail::hash_prefix(fd, at, before);
            if (r != 1) return r < 0 ? false : fail_with(EIO);
        } else {
            before = reader.hash();
        }
        eol = reader.first_line_end() == 2 ? "\r\n" : "\n";
        return true;
    }

    bool replace(std::string_view old, ini_detail::Spans now) {
        const ini_detail::Replaced r = ini_detail::replace_text(
            {.target = scan.target, .at = at, .old = old, .now = std::move(now), .file_size = scan.size, .prefix = before});
        out.method = r.method;
        out.block = r.block;
        errno = r.error;
        return r.ok;
    }

    // The old section, from `at` up to the next header line (`tail_from`, -1 when there is
    // none) or, for the last section, to the end of the file with its mark, which the rewrite
    // replaces too.
    bool read_old_section(std::string& old, off_t& tail_from, off_t& section_end) {
        LineReader& reader = *scan.reader;
        tail_from = -1;
        int r;
        Line q;
        while ((r = reader.next(q)) == 1) {
            if (q.text[0] == '[') {
                tail_from = q.start;
                break;
            }
        }
        if (r < 0) return false;
        section_end = tail_from >= 0 ? tail_from : reader.text_end();
        if (tail_from < 0 && section_end != scan.text_end) return fail_with(EIO);
        const off_t old_end = tail_from >= 0 ? section_end : scan.size;
        if (!ini_detail::read_range(fd, at, static_cast<size_t>(old_end - at), old)) return false;
        if (old.size() != static_cast<size_t>(old_end - at)) return fail_with(EIO);
        return true;
    }
};

bool IniFile::save_section(int fd, const std::string& host, IniSaved& out) {
    SavePass p(fd, out);
    if (!scan(fd, host, ScanFor::save, true, p.scan, out.problem)) return false;
    const std::string header = "[" + open_name_ + "]";
    const bool fix_header = p.scan.found && !header_is_exact(p.scan.header, header);
    if (!p.begin(fix_header)) return false;
    return p.scan.found ? rewrite_section(p, header, fix_header) : restore_lost_section(p, header);
}

// The section has gone from the file (removed by another program). Its entries get their
// header back rather than landing in whatever section ends the file.
bool IniFile::restore_lost_section(SavePass& p, const std::string& header) {
    if (entries_.empty()) return true;
    std::string lines;
    for (const Entry& e : entries_) lines += e.text + p.eol;
    const std::string now = p.eol + header + p.eol + lines;
    if (p.at != p.scan.text_end) return fail_with(EIO);
    if (!p.replace(p.eof_mark, {now, p.eof_mark})) return false;
    take_saved(lines);
    return true;
}

// The old section merged with the entries and written over it; the rest of the file stays.
bool IniFile::rewrite_section(SavePass& p, const std::string& header, bool fix_header) {
    const Line& h = p.scan.header;
    std::string old;
    off_t tail_from, section_end;
    if (!p.read_old_section(old, tail_from, section_end)) return false;

    std::vector<ini_detail::MergeEntry> entries;
    entries.reserve(entries_.size());
    for (const Entry& e : entries_) entries.push_back({e.text, e.loaded, e.from_file});
    const std::string_view old_lines =
        std::string_view(old).substr(static_cast<size_t>(h.end - p.at), static_cast<size_t>(section_end - h.end));
    ini_detail::SectionMerge merged =
        ini_detail::merge_section(old_lines, fix_header || h.line_end(), fix_header || h.terminated(), entries, p.eol);
    const std::string now = fix_header ? exact_header(h, header, p.eol) + merged.text : merged.text;

    bool ok;
    if (tail_from < 0) {
        const std::string_view final_eol =
            !merged.last_terminated && !merged.line_end_added ? std::string_view(p.eol) : "";
        ok = p.replace(old, {now, final_eol, p.eof_mark});
    } else {
        // The next section and everything after it stay as they are, behind one empty line.
        const std::string with_gap = now + p.eol;
        // The last line read is the text's last: whether it ended shows in its last byte.
        const off_t text_end = p.scan.text_end;
        char last = 0;
        const ssize_t got = platform::robust_pread(p.fd, &last, 1, text_end - 1);
        if (got != 1) return got < 0 ? false : fail_with(EIO);
        const std::string_view final_eol = last != '\n' && last != '\r' ? std::string_view(p.eol) : "";
        if (final_eol.empty()) {
            // The rest stays byte for byte: the replacement copies it from the file.
            ok = p.replace(old, {with_gap});
        } else {
            const size_t section_len = old.size();
            if (!ini_detail::read_to_end(p.fd, tail_from, old)) return false;
            if (old.size() != static_cast<size_t>(p.scan.size - p.at)) return fail_with(EIO);
            const std::string_view tail =
                std::string_view(old).substr(section_len, static_cast<size_t>(text_end - tail_from));
            ok = p.replace(old, {with_gap, tail, final_eol, p.eof_mark});
        }
    }
    if (!ok) return false;
    p.out.changed_elsewhere = merged.changed_elsewhere;
    take_saved(merged.text);
    return true;
}

bool read_ini_bytes(const std::string& dos_path, std::string& bytes) {
    const std::string host = platform::host_path(dos_path);
    if (host.empty()) return false;
    const platform::FileHandle fd(platform::robust_open(host.c_str(), O_RDONLY | O_NONBLOCK, 0));
    bytes.clear();
    return fd && ini_detail::read_to_end(fd.get(), 0, bytes);
}

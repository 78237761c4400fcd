// SPDX-License-Identifier: Apache-2.0
// One section of a shared INI file, loaded into memory and written back.
//
// The file is open only inside the calls that open, save and close the section; between them
// every lookup and change works on memory, so the BBS can use the file meanwhile. The one
// exception is asked for with keep_open_until_saved(): the file stays open and locked from
// open() to the next save() or close().
//
// Error convention: open() and open_read_only() give one IniOpened, save() and close() one
// IniSaved (ini_result.h), which say what happened and why; set() returns true on success and
// false when nothing was stored; lookups never fail (a key that is not there reads as an empty
// value, find_key() gives -1). Nothing is printed: callers report.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "inifile/ini_result.h"
#include "platform/file_handle.h"

namespace ini_detail {
class LineReader;
struct Line;
}

using IniDefaultLines = const char* const*;  // ended by a null pointer

class IniFile {
public:
    static constexpr int kMaxEntries = 30;

    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Finds the file (the current directory, then its parent), finds or creates the
    // section and loads its entries. Must be called with no entries held (fresh, or after
    // close()).
    IniOpened open(const char* file_name, const char* section_name, IniDefaultLines defaults);
    // The same for looking only: a missing file or section, or one that is empty, gives the
    // default lines in memory (IniOpen::created), and nothing is written, except that a
    // journal left by a cut-short save is rolled back when the file may be written; when it
    // may not, the text the journal restores is what is loaded. close() only frees the entries.
    IniOpened open_read_only(const char* file_name, const char* section_name, IniDefaultLines defaults);

    // The value of the first entry whose key is `key` (letters in either case, blanks and
    // tabs allowed before the "="), without the spaces that begin it; `default_text`
    // when there is none. The view lasts until the next set() or close().
    std::string_view get(std::string_view key, std::string_view default_text = {}) const;
    // The value's first character is one of "Yy1tT" / "Nn0fF".
    bool is_true(std::string_view key) const;
    bool is_false(std::string_view key) const;
    // The value of the key as the file held it when loaded (before any set()).
    std::string_view get_loaded(std::string_view key, std::string_view default_text = {}) const;
    // The slot of the entry a key (or a whole "key=value" line) selects, or -1.
    int find_key(std::string_view key_text) const;

    // Replaces the entry with the line's key, or adds the line after the others. False when
    // all slots are used.
    bool set(std::string_view entry_line);

    // Writes the section back when it changed and keeps it open: the entries are then what
    // the section holds, as a new open would load them. ok when nothing had to be written or
    // the section reached the file; otherwise the file keeps its old text (the changes stay
    // pending) and the result says why. Keys this run did not change keep the lines the file
    // holds at the time of the save. The whole new file replaces the old one in one rename;
    // where a new file cannot take the old one's place (hard links, an owner or an attribute
    // this user cannot give), the section is rewritten in place behind a journal.
    IniSaved save();
    // Takes back every change not yet written: the entries as the file held them.
    void forget_changes();
    // With `yes`, the next open() keeps the file open and locked until the next save() or
    // close(), so a run that loads and saves at once opens it only once.
    void keep_open_until_saved(bool yes) { hold_ = yes; }

    // Writes the section back when it changed (as save()), then frees the entries. Keys this
    // run did not change keep the lines the file holds at the time of the save, so changes
    // another program made meanwhile stay.
    IniSaved close();

    // What the object holds, for the program's messages and for tests.
    const std::string& path() const { return path_; }  // DOS-style full path of the file
    std::string_view section() const { return section_; }  // at most 29 characters
    bool dirty() const { return dirty_; }
    int entry_count() const { return static_cast<int>(entries_.size()); }
    std::string_view entry(int n) const;

private:
    struct Entry {
        std::string text;
        std::string loaded;      // the text as read from the file (or as a default line)
        bool from_file = false;  // false: added by this run, not in the file yet
    };

    struct Scan;  // what the opening steps found (ini_file.cpp)
    enum class ScanFor {
        load,  // open(): a journal is rolled back first; a missing section is appended
        look,  // a file only looked at: a journal is rolled back when the descriptor may write,
               // otherwise (or when that fails) the text it restores is read
        save,  // save(): a journal is rolled back first; the bytes before the header are hashed
    };

    bool begin_open(const char* file_name, const char* section_name, bool read_only);
    IniOpened load_found(platform::FileHandle f, IniDefaultLines defaults, ScanFor why, bool may_write);
    static std::vector<std::string> candidates(const char* file_name);
    static bool has_journal(const std::string& name);
    int find_header(ini_detail::LineReader& reader, ini_detail::Line& h) const;
    bool scan(int fd, const std::string& host, ScanFor why, bool may_write, Scan& s, IniProblem& problem) const;
    IniOpen load(int fd, const std::string& host, IniDefaultLines defaults, ScanFor why, bool may_write,
                 IniOpened& out);
    IniOpen load_section(ini_detail::LineReader& reader, const ini_detail::Line& h, IniDefaultLines defaults);
    bool load_entries(ini_detail::LineReader& reader, bool from_file);
    void add_defaults(IniDefaultLines defaults, bool in_file);
    bool create_file(int fd, const std::string& host, const char* file_name, IniDefaultLines defaults);
    struct SavePass;  // one save's view of the file (ini_file.cpp)
    bool save_section(int fd, const std::string& host, IniSaved& out);
    bool restore_lost_section(SavePass& p, const std::string& header);
    bool rewrite_section(SavePass& p, const std::string& header, bool fix_header);
    void take_saved(std::string_view section_lines);

    std::string section_;    // the name as open() keeps it: at most 29 characters
    std::string open_name_;  // the name as open() was given it, never shortened
    std::string path_;
    bool dirty_ = false;     // a change waits for save() or close()
    bool opened_ = false;    // open() was called since the last close()
    bool read_only_ = false; // opened with open_read_only(): close() never writes
    bool hold_ = false;              // keep the file open from open() to the save
    platform::FileHandle held_;      // the file so kept, locked for writing
    platform::FileHandle replacement_;  // the new file an open put in place, while it is held
    std::vector<Entry> entries_;  // at most kMaxEntries lines, in file order
};

// The whole file as it is on disk, read without a lock and without waiting, for a check that
// looks only at its bytes (its line ends). False when it cannot be read.
bool read_ini_bytes(const std::string& dos_path, std::string& bytes);

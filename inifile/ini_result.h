// SPDX-License-Identifier: Apache-2.0
// What IniFile's calls say happened: open() and open_read_only() give one IniOpened, save()
// and close() one IniSaved. Everything a caller needs for its message is in the value; nothing
// is read from the object after the call.
#pragma once

#include <string>

enum class IniOpen {
    failed = 0,    // the file could be neither read nor created; no entries
    found = 1,     // the section was in the file and is loaded
    created = -1,  // the section had no lines: the default lines are the entries (written to
                   // the file at once when it was missing, at the next close otherwise)
};

// What could not be done as asked, and the system's error for it, for the caller's message.
struct IniProblem {
    enum class What {
        none,
        read,     // the file could not be opened or read
        write,    // it could not be opened for writing: an open loads it to be looked at, and
                  // every save fails
        create,   // it was missing and could not be created
        update,   // it was open for writing, but changing it failed (a full disk, say): nothing
                  // of it changed
        cr_only,  // every line of the file ends in CR alone; it is refused, nothing is written
    };
    What what = What::none;
    int error = 0;  // errno of the call that failed; 0 when none did (cr_only)
};

// Why a write could not even begin, when the cause is one the sysop can remove.
struct IniWriteBlock {
    enum class Why {
        none,
        no_new_file,    // the directory takes no new file: neither the new file nor a journal can be made
        new_name_taken  // something that is not a file of ours holds the new file's name
    };
    Why why = Why::none;
    std::string what;  // new_name_taken: the name, and what is there ("a directory")
};

// How a write reached the file: a new file renamed over it, or a rewrite in place behind the
// journal.
enum class IniSaveMethod { none, rename, in_place };

struct IniOpened {
    IniOpen status = IniOpen::failed;
    // Why it failed; with found or created, What::write when the file can only be looked at.
    IniProblem problem;
    // Why the section a file lacked could not be added to it, when the sysop can remove that.
    IniWriteBlock block;

    friend bool operator==(const IniOpened& r, IniOpen s) { return r.status == s; }
};

struct IniSaved {
    bool ok = true;  // nothing had to be written, or the section reached the file
    // Why it did not: What::write (the file could not be opened for writing), update or
    // cr_only, with the error.
    IniProblem problem;
    IniWriteBlock block;  // why the write could not begin, when the sysop can remove the cause
    // A key this run changed had been changed in the file as well since the open; this run's
    // value was written.
    bool changed_elsewhere = false;
    IniSaveMethod method = IniSaveMethod::none;  // how the section reached the file

    explicit operator bool() const { return ok; }
};

// SPDX-License-Identifier: Apache-2.0
// Rewriting the end of a shared file in place without ever losing it.
//
// The file keeps its identity (inode, other processes' locks); only the bytes from a
// position P on change. Before the first of them is overwritten, a rollback journal beside
// the file holds the old length and the old bytes from P on, synced with its directory;
// deleting the journal is the commit point. A journal found at the next open means a
// rewrite was cut short: the old bytes are put back before anything is read.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "inifile/ini_hash.h"

namespace ini_detail {

// New text as a sequence of spans (built lines, and stretches of the old text reused).
using Spans = std::vector<std::string_view>;
size_t spans_size(const Spans& s);

struct RewriteTarget {
    int fd = -1;            // open read-write and locked exclusively
    std::string host;       // host path of the file (through links, as opened)
    std::string journal;    // host path of the journal
    std::string directory;  // host path of the directory holding both
    dev_t dev = 0;
    ino_t ino = 0;
};

// Fills `t` for the file behind `fd` whose resolved host path is `host`; false when the
// file cannot be examined.
bool make_target(int fd, const std::string& host, RewriteTarget& t);

// Replaces the old bytes `old` at `at` by `now`; when their lengths differ, `old` must run
// to the end of the file. `file_size` is the file's length before. Only the stretch that
// really changes is journalled and written: from the first differing byte to the end, or
// to the last differing byte when the length stays. `prefix` is the hash of the file's
// bytes before `at`. On true the new text is on disk; on false the file holds its old
// text, or the journal stays and restores it at the next open. `no_journal` (when given) is
// set when the journal could not even be created: then nothing of the file was touched.
bool rewrite_from(const RewriteTarget& t, off_t at, std::string_view old, const Spans& now, off_t file_size,
                  const Hasher& prefix, bool* no_journal = nullptr);

// Rolls back a journal left by an interrupted rewrite of this file, or removes one that
// does not belong to it (incomplete, or for another file of that name). True when no
// journal is left.
bool recover_journal(const RewriteTarget& t);

// The file's text as the journal left beside it says it was before the cut-short rewrite
// (the text as it is when the journal does not apply): what a reader that may not roll the
// journal back must read. False when the file or the journal cannot be read.
bool text_before_journal(const RewriteTarget& t, std::string& text);

// True when a journal for this file's name is there (whether or not it applies).
bool journal_exists(const RewriteTarget& t);

// Removes a journal without applying it (used for a file that was just created).
bool discard_journal(const RewriteTarget& t);

}  // namespace ini_detail

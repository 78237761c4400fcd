// SPDX-License-Identifier: Apache-2.0
// Raw reads of a shared INI file that the section store needs besides its line reader: where
// the text ends before a DOS end-of-file mark, the hash of what comes before a position, and
// stretches of bytes. All of them go through the platform's retry policy.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "inifile/ini_hash.h"

namespace ini_detail {

// DOS editors end a text file with one or more Ctrl-Z bytes, the end-of-file mark that a
// DOS text-mode read stops at.
constexpr char kDosEof = '\x1a';

// Where the file's text ends: its length less a run of Ctrl-Z bytes that ends it (only
// such bytes after the last other byte). `size` receives the file's length. -1 when the
// file cannot be examined.
off_t text_end_before_eof_mark(int fd, off_t& size);

// Where the text begins: after a UTF-8 byte order mark at the start (3), else 0; -1 when the
// file cannot be read. Only the text before `text_end` counts.
off_t bom_at(int fd, off_t text_end);

// Hash of the file's first `len` bytes: 1 done, 0 the file is shorter, -1 a read failed.
int hash_prefix(int fd, off_t len, Hasher& out);
// Appends everything from `from` to the end of the file to `out`.
bool read_to_end(int fd, off_t from, std::string& out);
// Reads `n` bytes at `from` into `out` (fewer only when the file has fewer).
bool read_range(int fd, off_t from, size_t n, std::string& out);

}  // namespace ini_detail

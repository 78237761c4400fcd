// SPDX-License-Identifier: Apache-2.0
// Reading an INI file line by line as DOS text-mode reads see it (a CR LF pair ends a line as
// one LF), while keeping the raw byte offsets of every line so that the bytes around the
// section can be copied back exactly. A line is one line whatever its length.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "inifile/ini_hash.h"

namespace ini_detail {

// The UTF-8 byte order mark some editors put before a file's first line.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// Its length at the start of `text`: 3 or 0.
size_t bom_length(std::string_view text);
// The text holds no line feed but a carriage return: every line ends in CR alone, and DOS
// and the BBS read it all as one line.
bool cr_only_line_ends(std::string_view text);

// The longest prefix find_line_starting_with() matches (a bracketed section name).
constexpr size_t kMaxPrefix = 1024;

struct Line {
    std::string text;          // the whole line; a CR LF that ends it is delivered as LF
    off_t start = 0, end = 0;  // raw byte range of the line, its line end included

    // The line as a C string sees it (a stray NUL ends it).
    const char* c_str() const { return text.c_str(); }
    // Ends with a line feed: the only byte that ends a line for a reader.
    bool line_end() const { return !text.empty() && text.back() == '\n'; }
    // The final-newline test: ends with a carriage return or a line feed.
    bool terminated() const { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }
    // The raw line end: "\r\n", "\n" or "" (the text's last line without one).
    std::string_view raw_line_end() const;
};

class LineReader {
public:
    // Streams the file behind `fd` from offset `from` on through pread, in blocks of a
    // fixed size, so the text before a section is never held whole. Without `hashing`,
    // hash() is not kept (a search that seldom needs it is faster without). With `end` not
    // negative, the data ends there (before a file's end-of-file mark) however long the
    // file is. `from` must be the start of a line.
    LineReader(int fd, off_t from, bool hashing = true, off_t end = -1);
    // Reads lines out of bytes already in memory, from `from` (the start of a line) on;
    // offsets are indexes into `bytes`.
    explicit LineReader(std::string_view bytes, size_t from = 0);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // 1: a line; 0: the end of the data; -1: a read failed.
    int next(Line& l);
    // Passes over lines up to the first whose text begins with `prefix` (not empty, no NUL,
    // no line end, at most kMaxPrefix bytes), letters in either case as strncasecmp compares
    // them, and stops at its start without reading it: 1 there, 0 at the end of the data,
    // -1 when a read failed. Only the starts of lines are looked at.
    int find_line_starting_with(std::string_view prefix);
    // Once next() returned 0: the offset where the data ended.
    off_t text_end() const { return text_end_; }
    // Hash of every raw byte consumed so far (from the start offset up to the read position).
    const Hasher& hash() {
        flush_hash();
        return hash_;
    }
    // The first line end consumed: 0 none yet, 1 LF, 2 CR LF.
    int first_line_end() const { return first_eol_; }
    // The offset of the read position.
    off_t offset() const { return base_ + static_cast<off_t>(pos_); }

private:
    // Makes at least `want` (at most kWindow) unread bytes available unless the data ends
    // first; the count available, or -1 when a read failed.
    long available(size_t want);
    // Some unread bytes: their count; 0 (the data has ended, which is noted) or -1.
    long more();
    void consume(size_t n);
    // Passes over whole lines up to the next one that begins with `c` and whose second byte
    // is one of `next` (any when `next` is empty); the line at the read position counts.
    int skip_to_line_starting(char c, std::string_view next);
    // Hashes the consumed bytes not hashed yet: whole stretches at once, not line by line.
    void flush_hash();

    int fd_ = -1;
    off_t end_ = -1;               // where the data ends in fd mode, or -1: the file's end
    std::unique_ptr<char[]> own_;  // the window of the file (fd mode)
    const char* data_ = nullptr;   // the bytes being read
    size_t len_ = 0, pos_ = 0;     // window length, read position in it
    size_t hashed_ = 0;            // data_[0, hashed_) is in hash_
    off_t base_ = 0;               // offset of data_[0]
    bool eof_ = false, ended_ = false;
    bool at_line_start_ = true;    // the read position is the start of a line
    bool hashing_ = true;
    off_t text_end_ = 0;
    Hasher hash_;
    int first_eol_ = 0;
    int last_byte_ = -1;
};

}  // namespace ini_detail

// Reading an INI file as the DOS text-mode line reads see it, while keeping the raw byte
// offsets of every piece so that the bytes around the section can be copied back exactly.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "inifile/ini_hash.h"

namespace ini_detail {

// Lines are read through a 256-byte buffer, so a longer line comes in pieces of 255.
constexpr size_t kPieceChars = 255;

struct Piece {
    std::string text;           // CR LF delivered as LF; at most kPieceChars characters
    off_t start = 0, end = 0;   // raw byte range of the piece
    bool continuation = false;  // continues a line whose earlier piece filled the buffer

    // The piece as a C string sees it (a stray NUL ends it).
    const char* c_str() const { return text.c_str(); }
    // Ends with a line feed: the only byte that ends a line for a reader.
    bool line_end() const { return !text.empty() && text.back() == '\n'; }
    // The final-newline test: ends with a carriage return or a line feed.
    bool terminated() const { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }
};

class PieceReader {
public:
    // Streams the file behind `fd` from offset `from` on through pread, in blocks of a
    // fixed size, so the text before a section is never held whole. Without `hashing`,
    // hash() is not kept (a search that seldom needs it is faster without). With `end` not
    // negative, the data ends there (before a file's end-of-file mark) however long the
    // file is.
    PieceReader(int fd, off_t from, bool continuing, bool hashing = true, off_t end = -1);
    // Reads pieces out of bytes already in memory; offsets are indexes into `bytes`.
    PieceReader(std::string_view bytes, bool continuing);
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // 1: a piece; 0: the end of the data; -1: a read failed.
    int next(Piece& p);
    // Passes over whole lines up to the next one that begins with `c` (the one at the read
    // position counts if it is a line's start): 1 there, 0 at the end of the data, -1 when
    // a read failed. Only the start of a line is looked at, never the pieces after it.
    int skip_to_line_starting(char c);
    // Passes over lines up to the first whose piece begins with `prefix` (not empty, no
    // NUL), letters in either case as strncasecmp compares the piece, and reads that piece
    // into `p`: 1 there, 0 at the end of the data, -1 when a read failed.
    int next_line_starting_with(std::string_view prefix, Piece& p);
    // Once next() returned 0: the offset where the data ended.
    off_t text_end() const { return text_end_; }
    // Hash of every raw byte consumed so far (from the start offset up to the read position).
    const Hasher& hash() {
        flush_hash();
        return hash_;
    }
    // The first line end consumed: 0 none yet, 1 LF, 2 CR LF.
    int first_line_end() const { return first_eol_; }
    // The last raw byte consumed, or -1.
    int last_byte() const { return last_byte_; }

private:
    // Makes at least `want` unread bytes available unless the data ends first; the count
    // available, or -1 when a read failed.
    long available(size_t want);
    void consume(size_t n);
    // skip_to_line_starting(c), passing over also lines whose second byte is none of
    // `next` (when `next` is not empty); a line whose second byte is not read yet stops it.
    int skip_to_line_starting(char c, std::string_view next);
    // Hashes the consumed bytes not hashed yet: whole stretches at once, not piece by piece.
    void flush_hash();
    off_t offset() const { return base_ + static_cast<off_t>(pos_); }

    int fd_ = -1;
    off_t end_ = -1;               // where the data ends in fd mode, or -1: the file's end
    std::unique_ptr<char[]> own_;  // the window of the file (fd mode)
    const char* data_ = nullptr;  // the bytes being read
    size_t len_ = 0, pos_ = 0;    // window length, read position in it
    size_t hashed_ = 0;           // data_[0, hashed_) is in hash_
    off_t base_ = 0;              // offset of data_[0]
    bool eof_ = false, ended_ = false;
    bool continuing_;
    bool hashing_ = true;
    off_t text_end_ = 0;
    Hasher hash_;
    int first_eol_ = 0;
    int last_byte_ = -1;
};

}  // namespace ini_detail

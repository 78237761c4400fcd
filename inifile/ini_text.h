// Reading an INI file as the DOS text-mode line reads see it, while keeping the raw byte
// offsets of every piece so that the bytes around the section can be copied back exactly.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ini_detail {

// Lines are read through a 256-byte buffer, so a longer line comes in pieces of 255.
constexpr size_t kPieceChars = 255;

struct Piece {
    std::string text;           // CR LF delivered as LF; at most kPieceChars characters
    off_t start = 0, end = 0;   // raw byte range of the piece
    bool continuation = false;  // continues a line whose earlier piece filled the buffer

    // The piece as a C string sees it (a stray NUL ends it).
    const char* c_str() const { return text.c_str(); }
    bool line_end() const { return !text.empty() && text.back() == '\n'; }
    // The final-newline test: ends with a carriage return or a line feed.
    bool terminated() const { return !text.empty() && (text.back() == '\n' || text.back() == '\r'); }
};

// 64-bit FNV-1a, for the journal's checks.
constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
uint64_t hash_bytes(uint64_t h, const void* data, size_t n);

class PieceReader {
public:
    // Streams the file behind `fd` from offset `from` on, a few KiB at a time through
    // pread, so the text before a section is never held whole.
    PieceReader(int fd, off_t from, bool continuing);
    // Reads pieces out of bytes already in memory; offsets are indexes into `bytes`.
    PieceReader(const std::string& bytes, bool continuing);
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // 1: a piece; 0: the text has ended (end of data or a Ctrl-Z); -1: a read failed.
    int next(Piece& p);
    // Once next() returned 0: the offset where the text stopped (the Ctrl-Z or the end).
    off_t text_end() const { return text_end_; }
    // Hash of every raw byte consumed so far (from the start offset up to the read position).
    uint64_t hash() const { return hash_; }
    // The first line end consumed: 0 none yet, 1 LF, 2 CR LF.
    int first_line_end() const { return first_eol_; }
    // The last raw byte consumed, or -1.
    int last_byte() const { return last_byte_; }

private:
    int byte(size_t ahead);  // -1 end of data, -2 read error
    void consume(size_t n);
    bool fill();
    off_t offset() const { return base_ + static_cast<off_t>(pos_); }

    int fd_ = -1;
    std::string own_;               // the window of the file (fd mode)
    const char* data_ = nullptr;    // the bytes being read
    size_t len_ = 0, pos_ = 0;      // window length, read position in it
    off_t base_ = 0;                // offset of data_[0]
    bool eof_ = false, error_ = false, ended_ = false;
    bool continuing_;
    off_t text_end_ = 0;
    uint64_t hash_ = kHashStart;
    int first_eol_ = 0;
    int last_byte_ = -1;
};

// Reads everything from `from` to the end of the file.
bool read_to_end(int fd, off_t from, std::string& out);
// Writes all of `n` bytes at `at`, through short writes and interruptions.
bool write_all_at(int fd, const char* data, size_t n, off_t at);

}  // namespace ini_detail

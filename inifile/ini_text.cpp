#include "inifile/ini_text.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/robust_io.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ini_detail {

namespace {
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kWindow = kChunk + kPieceChars + 1;  // a block and what is left of a piece
// The first i where s[i] is `c` at the start of a line (after a line feed, or at 0 when
// `line_start`) and s[i + 1] is one of `next` (any byte when `next` is empty, and always
// at the last byte), or n. Sixteen bytes at a time where the processor allows: a byte
// that is common inside lines (a bracket in a key), or a line that begins with `c` but
// not with the byte after, costs nothing then.
size_t find_line_start(const char* s, size_t n, bool line_start, char c, std::string_view next) {
    auto follows = [&](size_t i) { return next.empty() || i + 1 == n || next.find(s[i + 1]) != std::string_view::npos; };
    if (n == 0) return 0;
    if (s[0] == c && line_start && follows(0)) return 0;
    size_t i = 1;
#if defined(__SSE2__)
    if (next.size() <= 4) {
        // Unused slots repeat a wanted byte (or, with none wanted, the line feed test
        // stands in, which a line-start byte always passes).
        const __m128i want = _mm_set1_epi8(c), lf = _mm_set1_epi8('\n');
        __m128i after[4];
        for (size_t k = 0; k < 4; ++k) after[k] = _mm_set1_epi8(next.empty() ? c : next[k < next.size() ? k : 0]);
        // A line-start byte first (cheap); the byte after it only in a block that has one.
        auto starts = [&](size_t at) {
            const __m128i cur = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
            const __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at - 1));
            return _mm_and_si128(_mm_cmpeq_epi8(cur, want), _mm_cmpeq_epi8(prev, lf));
        };
        auto hits = [&](size_t at) {
            const __m128i nx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + 1));
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(nx, after[0]), _mm_cmpeq_epi8(nx, after[1])),
                                             _mm_or_si128(_mm_cmpeq_epi8(nx, after[2]), _mm_cmpeq_epi8(nx, after[3])));
            return _mm_movemask_epi8(next.empty() ? starts(at) : _mm_and_si128(starts(at), any));
        };
        for (; i + 65 <= n; i += 64) {
            const __m128i a = starts(i), b = starts(i + 16), d = starts(i + 32), e = starts(i + 48);
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(d, e))) == 0) continue;
            if ((hits(i) | hits(i + 16) | hits(i + 32) | hits(i + 48)) != 0) break;
        }
        for (; i + 17 <= n; i += 16)
            if (const int m = hits(i); m != 0) return i + static_cast<size_t>(__builtin_ctz(m));
    }
#endif
    for (; i < n; ++i)
        if (s[i] == c && s[i - 1] == '\n' && follows(i)) return i;
    return n;
}

}  // namespace

PieceReader::PieceReader(int fd, off_t from, bool continuing, bool hashing, off_t end)
    : fd_(fd), end_(end), base_(from), continuing_(continuing), hashing_(hashing) {}

PieceReader::PieceReader(std::string_view bytes, bool continuing)
    : data_(bytes.data()), len_(bytes.size()), eof_(true), continuing_(continuing) {}

long PieceReader::available(size_t want) {
    while (len_ - pos_ < want && !eof_) {
        // Keep only the unread bytes; the window never grows beyond a block and a piece.
        if (!own_) own_ = std::make_unique<char[]>(kWindow);
        flush_hash();
        hashed_ = 0;
        const size_t have = len_ - pos_;
        if (have > 0) std::memmove(own_.get(), data_ + pos_, have);
        base_ += static_cast<off_t>(pos_);
        pos_ = 0;
        data_ = own_.get();
        len_ = have;
        const off_t read_at = base_ + static_cast<off_t>(have);
        size_t want_bytes = kChunk;
        if (end_ >= 0) want_bytes = read_at >= end_ ? 0 : static_cast<size_t>(std::min<off_t>(end_ - read_at, kChunk));
        const ssize_t n = want_bytes > 0 ? platform::robust_pread(fd_, own_.get() + have, want_bytes, read_at) : 0;
        if (n < 0) return -1;
        if (n == 0) eof_ = true;
        len_ += static_cast<size_t>(n);
    }
    return static_cast<long>(len_ - pos_);
}

void PieceReader::consume(size_t n) {
    const char* p = data_ + pos_;
    if (n > 0) {
        if (first_eol_ == 0) {
            if (const void* lf = std::memchr(p, '\n', n)) {
                const size_t i = static_cast<size_t>(static_cast<const char*>(lf) - p);
                const int before = i > 0 ? static_cast<unsigned char>(p[i - 1]) : last_byte_;
                first_eol_ = before == '\r' ? 2 : 1;
            }
        }
        last_byte_ = static_cast<unsigned char>(p[n - 1]);
    }
    pos_ += n;
}

void PieceReader::flush_hash() {
    if (hashing_) hash_.update(data_ + hashed_, pos_ - hashed_);
    hashed_ = pos_;
}

int PieceReader::next(Piece& p) {
    p.text.clear();
    p.start = offset();
    p.continuation = continuing_;
    if (ended_) {
        p.end = p.start;
        return 0;
    }
    // A piece is at most 255 characters; a CR LF pair is one of them. Looking at 256 raw
    // bytes settles where it ends.
    const long avail = available(kPieceChars + 1);
    if (avail < 0) return -1;
    if (avail == 0) {
        ended_ = true;
        text_end_ = offset();
        p.end = p.start;
        return 0;
    }
    const char* s = data_ + pos_;
    const size_t look = static_cast<size_t>(avail) < kPieceChars + 1 ? static_cast<size_t>(avail) : kPieceChars + 1;
    const void* found = std::memchr(s, '\n', look);
    size_t raw;  // raw bytes of the piece
    bool crlf = false;
    if (found != nullptr) {
        const size_t k = static_cast<size_t>(static_cast<const char*>(found) - s);
        crlf = k > 0 && s[k - 1] == '\r';
        const size_t chars = crlf ? k : k + 1;
        raw = chars <= kPieceChars ? k + 1 : kPieceChars;
        if (chars > kPieceChars) crlf = false;
    } else {
        raw = look < kPieceChars ? look : kPieceChars;
    }
    if (crlf) {
        p.text.assign(s, raw - 2);
        p.text += '\n';
    } else {
        p.text.assign(s, raw);
    }
    consume(raw);
    p.end = offset();
    continuing_ = !p.line_end();
    return 1;
}

int PieceReader::skip_to_line_starting(char c) { return skip_to_line_starting(c, {}); }

int PieceReader::skip_to_line_starting(char c, std::string_view next) {
    if (ended_) return 0;
    for (;;) {
        const long avail = available(1);
        if (avail < 0) return -1;
        if (avail == 0) {
            ended_ = true;
            text_end_ = offset();
            return 0;
        }
        const char* s = data_ + pos_;
        const auto n = static_cast<size_t>(avail);
        const size_t i = find_line_start(s, n, !continuing_, c, next);
        if (i == n) {
            consume(n);
            continuing_ = last_byte_ != '\n';
            continue;
        }
        consume(i);
        continuing_ = false;
        return 1;
    }
}

int PieceReader::next_line_starting_with(std::string_view prefix, Piece& p) {
    // The bytes a piece's second character can be for the line to match, as strncasecmp
    // compares them, and a CR (a CR LF pair there is read as one line feed). Lines that
    // begin otherwise are passed over in the search itself.
    std::string second;
    if (prefix.size() >= 2) {
        for (int b = 1; b < 256; ++b) {
            const char ch = static_cast<char>(b);
            if (ch == '\r' || strncasecmp(&ch, prefix.data() + 1, 1) == 0) second += ch;
        }
    }
    for (;;) {
        int r = skip_to_line_starting(prefix[0], second);
        if (r != 1) return r;
        if (prefix.size() >= 2) {
            const long avail = available(2);
            if (avail < 0) return -1;
            // The piece's second character is the raw byte there, unless a CR LF pair
            // begins there (read as one line feed): a different one rules the line out
            // without reading its piece. The rest of the line is passed over as any text
            // that is not a line's start.
            if (avail >= 2 && data_[pos_ + 1] != '\r' && strncasecmp(data_ + pos_ + 1, prefix.data() + 1, 1) != 0) {
                consume(1);
                continuing_ = true;
                continue;
            }
        }
        if ((r = next(p)) != 1) return r;
        if (strncasecmp(p.c_str(), prefix.data(), prefix.size()) == 0) return 1;
    }
}

}  // namespace ini_detail

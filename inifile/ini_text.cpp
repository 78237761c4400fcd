// SPDX-License-Identifier: Apache-2.0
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
constexpr size_t kWindow = kChunk + kMaxPrefix;  // a block and what is left of a prefix being matched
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

std::string_view Line::raw_line_end() const {
    if (!line_end()) return {};
    // A CR LF pair arrives as one LF: the raw range is one byte longer than the text.
    return end - start > static_cast<off_t>(text.size()) ? "\r\n" : "\n";
}

LineReader::LineReader(int fd, off_t from, bool hashing, off_t end)
    : fd_(fd), end_(end), base_(from), hashing_(hashing) {}

LineReader::LineReader(std::string_view bytes, size_t from)
    : data_(bytes.data()), len_(bytes.size()), pos_(std::min(from, bytes.size())), hashed_(pos_), eof_(true) {}

long LineReader::available(size_t want) {
    while (len_ - pos_ < want && !eof_) {
        // Keep only the unread bytes; the window never grows beyond a block and a prefix.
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
        size_t want_bytes = std::min(kChunk, kWindow - have);
        if (end_ >= 0)
            want_bytes = read_at >= end_ ? 0 : static_cast<size_t>(std::min<off_t>(end_ - read_at, want_bytes));
        const ssize_t n = want_bytes > 0 ? platform::robust_pread(fd_, own_.get() + have, want_bytes, read_at) : 0;
        if (n < 0) return -1;
        if (n == 0) eof_ = true;
        len_ += static_cast<size_t>(n);
    }
    return static_cast<long>(len_ - pos_);
}

long LineReader::more() {
    const long avail = available(1);
    if (avail == 0) {
        ended_ = true;
        text_end_ = offset();
    }
    return avail;
}

void LineReader::consume(size_t n) {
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
        at_line_start_ = p[n - 1] == '\n';
    }
    pos_ += n;
}

void LineReader::flush_hash() {
    if (hashing_) hash_.update(data_ + hashed_, pos_ - hashed_);
    hashed_ = pos_;
}

int LineReader::next(Line& l) {
    l.text.clear();
    l.start = offset();
    l.end = l.start;
    if (ended_) return 0;
    for (;;) {
        const long avail = more();
        if (avail < 0) return -1;
        if (avail == 0) {
            if (l.text.empty()) return 0;
            break;  // the text's last line, without a line end
        }
        const char* s = data_ + pos_;
        const auto n = static_cast<size_t>(avail);
        if (const void* lf = std::memchr(s, '\n', n)) {
            const size_t k = static_cast<size_t>(static_cast<const char*>(lf) - s) + 1;
            l.text.append(s, k);
            consume(k);
            break;
        }
        l.text.append(s, n);
        consume(n);
    }
    l.end = offset();
    const size_t t = l.text.size();
    if (t >= 2 && l.text[t - 1] == '\n' && l.text[t - 2] == '\r') l.text.erase(t - 2, 1);
    return 1;
}

int LineReader::skip_to_line_starting(char c, std::string_view next) {
    if (ended_) return 0;
    for (;;) {
        const long avail = more();
        if (avail <= 0) return static_cast<int>(avail);
        const char* s = data_ + pos_;
        const auto n = static_cast<size_t>(avail);
        const size_t i = find_line_start(s, n, at_line_start_, c, next);
        if (i == n) {
            consume(n);
            continue;
        }
        consume(i);
        at_line_start_ = true;
        return 1;
    }
}

int LineReader::find_line_starting_with(std::string_view prefix) {
    if (prefix.empty() || prefix.size() > kMaxPrefix) return 0;
    // The bytes a line's second character can be for it to match, as strncasecmp compares
    // them. Lines that begin otherwise are passed over in the search itself.
    std::string second;
    if (prefix.size() >= 2) {
        for (int b = 1; b < 256; ++b) {
            const char ch = static_cast<char>(b);
            if (strncasecmp(&ch, prefix.data() + 1, 1) == 0) second += ch;
        }
    }
    for (;;) {
        const int r = skip_to_line_starting(prefix[0], second);
        if (r != 1) return r;
        const long avail = available(prefix.size());
        if (avail < 0) return -1;
        // The prefix holds no line end, so the raw bytes of a matching line are the prefix
        // itself; anything else rules the line out and the rest of it is passed over.
        if (static_cast<size_t>(avail) >= prefix.size() &&
            strncasecmp(data_ + pos_, prefix.data(), prefix.size()) == 0)
            return 1;
        consume(1);
        at_line_start_ = false;
    }
}

size_t bom_length(std::string_view text) { return text.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0; }

bool cr_only_line_ends(std::string_view text) {
    return text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos;
}

}  // namespace ini_detail

#include "inifile/ini_text.h"

#include <cerrno>

#include "platform/os.h"

namespace ini_detail {

using platform::os;

namespace {
constexpr size_t kChunk = 4096;
}

uint64_t hash_bytes(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

PieceReader::PieceReader(int fd, off_t from, bool continuing) : fd_(fd), base_(from), continuing_(continuing) {}

PieceReader::PieceReader(const std::string& bytes, bool continuing)
    : data_(bytes.data()), len_(bytes.size()), eof_(true), continuing_(continuing) {}

bool PieceReader::fill() {
    if (eof_ || error_ || fd_ < 0) return false;
    // Keep only the unread bytes; the window never grows beyond a chunk and a lookahead.
    own_.erase(0, pos_);
    base_ += static_cast<off_t>(pos_);
    pos_ = 0;
    const size_t have = own_.size();
    own_.resize(have + kChunk);
    ssize_t n;
    do {
        n = os().pread(fd_, own_.data() + have, kChunk, base_ + static_cast<off_t>(have));
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        own_.resize(have);
        error_ = true;
    } else {
        own_.resize(have + static_cast<size_t>(n));
        if (n == 0) eof_ = true;
    }
    data_ = own_.data();
    len_ = own_.size();
    return n > 0;
}

int PieceReader::byte(size_t ahead) {
    while (pos_ + ahead >= len_) {
        if (!fill()) {
            if (error_) return -2;
            if (pos_ + ahead >= len_) return -1;
        }
    }
    return static_cast<unsigned char>(data_[pos_ + ahead]);
}

void PieceReader::consume(size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const int b = static_cast<unsigned char>(data_[pos_ + i]);
        if (b == '\n' && first_eol_ == 0) first_eol_ = last_byte_ == '\r' ? 2 : 1;
        last_byte_ = b;
    }
    hash_ = hash_bytes(hash_, data_ + pos_, n);
    pos_ += n;
}

int PieceReader::next(Piece& p) {
    p.text.clear();
    p.start = offset();
    p.continuation = continuing_;
    if (ended_) {
        p.end = p.start;
        return 0;
    }
    while (p.text.size() < kPieceChars) {
        const int b = byte(0);
        if (b == -2) return -1;
        if (b == -1 || b == 0x1A) {  // text mode ends the data at a Ctrl-Z
            ended_ = true;
            text_end_ = offset();
            break;
        }
        if (b == '\r') {
            const int c = byte(1);
            if (c == -2) return -1;
            if (c == '\n') {
                consume(2);
                p.text += '\n';
                break;
            }
        }
        consume(1);
        p.text += static_cast<char>(b);
        if (b == '\n') break;
    }
    p.end = offset();
    if (p.text.empty()) return 0;
    continuing_ = !p.line_end();
    return 1;
}

bool read_to_end(int fd, off_t from, std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = os().pread(fd, buf, sizeof buf, from + static_cast<off_t>(out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<size_t>(n));
    }
}

bool write_all_at(int fd, const char* data, size_t n, off_t at) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = os().pwrite(fd, data + done, n - done, at + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace ini_detail

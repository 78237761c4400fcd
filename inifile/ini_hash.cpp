// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_hash.h"

#include <algorithm>
#include <cstring>

namespace ini_detail {

namespace {
constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
}  // namespace

void Hasher::mix(uint64_t word) {
    h_[0] ^= word;
    h_[0] *= kMul;
    h_[0] ^= h_[0] >> 29;
}

void Hasher::update(const void* data, size_t n) {
    if (n == 0) return;
    const auto* p = static_cast<const unsigned char*>(data);
    length_ += n;
    if (tail_len_ > 0) {  // complete the block begun by the last update first
        const size_t take = n < sizeof tail_ - tail_len_ ? n : sizeof tail_ - tail_len_;
        std::memcpy(tail_ + tail_len_, p, take);
        tail_len_ += take;
        p += take;
        n -= take;
        if (tail_len_ < sizeof tail_) return;
        block(tail_);
        tail_len_ = 0;
    }
    if (n >= sizeof tail_) {
        // The lanes live in locals: stores through h_ could alias the bytes read (they
        // are chars), which would keep the compiler from holding them in registers.
        uint64_t h0 = h_[0], h1 = h_[1], h2 = h_[2], h3 = h_[3];
        auto lane = [](uint64_t& h, const unsigned char* b) {
            uint64_t w;
            std::memcpy(&w, b, 8);
            h ^= w;
            h *= kMul;
            h ^= h >> 29;
        };
        do {
            lane(h0, p);
            lane(h1, p + 8);
            lane(h2, p + 16);
            lane(h3, p + 24);
            p += sizeof tail_;
            n -= sizeof tail_;
        } while (n >= sizeof tail_);
        h_[0] = h0;
        h_[1] = h1;
        h_[2] = h2;
        h_[3] = h3;
    }
    std::memcpy(tail_, p, n);
    tail_len_ = n;
}

// Four independent lanes, so the multiplications overlap.
void Hasher::block(const unsigned char* b) {
    for (int lane = 0; lane < 4; ++lane) {
        uint64_t w;
        std::memcpy(&w, b + 8 * lane, 8);
        uint64_t& h = h_[lane];
        h ^= w;
        h *= kMul;
        h ^= h >> 29;
    }
}

uint64_t Hasher::value() const {
    Hasher h = *this;
    for (size_t i = 0; i < h.tail_len_; i += 8) {
        uint64_t w = 0;
        std::memcpy(&w, h.tail_ + i, std::min<size_t>(8, h.tail_len_ - i));
        h.mix(w);
    }
    for (int lane = 1; lane < 4; ++lane) h.mix(h.h_[lane]);
    h.mix(length_);
    return h.h_[0];
}

}  // namespace ini_detail

// SPDX-License-Identifier: Apache-2.0
// A fast 64-bit hash of a byte stream, for the journal's checks that the text before a
// rewrite is still the text it was written for; not for security.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ini_detail {

// The same value however the stream is cut into updates.
class Hasher {
public:
    void update(const void* data, size_t n);
    uint64_t value() const;

private:
    void mix(uint64_t word);
    void block(const unsigned char* b);
    uint64_t h_[4] = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull, 0x082efa98ec4e6c89ull};
    uint64_t length_ = 0;
    unsigned char tail_[32] = {};
    size_t tail_len_ = 0;
};

}  // namespace ini_detail

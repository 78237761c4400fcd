// SPDX-License-Identifier: Apache-2.0
// The key decoder over arbitrary bytes, where each 0xFF byte stands for the end of the short
// wait instead of a byte, once taking typed characters as UTF-8 and once as code page 437.
// Checked: every key is a non-zero code or 0 followed by a non-zero scan code; nothing is
// held after the last wait; the output stays proportional to the input.
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

namespace {

void decode(const uint8_t* data, size_t size, bool cp437_input) {
    platform::KeyDecoder d(cp437_input);
    size_t produced = 0;
    auto drain = [&] {
        while (d.has_key()) {
            const uint8_t k = d.take_key();
            ++produced;
            if (k == 0) {
                if (!d.has_key()) std::abort();  // an extended key arrives whole
                if (d.take_key() == 0) std::abort();
                ++produced;
            }
        }
    };
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF)
            d.timed_out();
        else
            d.feed(&data[i], 1);
        drain();
    }
    d.timed_out();
    drain();
    if (d.incomplete()) std::abort();
    if (produced > 2 * size + 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    decode(data, size, false);
    decode(data, size, true);
    return 0;
}

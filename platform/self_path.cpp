// SPDX-License-Identifier: Apache-2.0
#include "platform/self_path.h"

#include <unistd.h>

#include <vector>

namespace platform {

std::string executable_path() {
    std::vector<char> buf(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        // A result that fills the buffer may have been cut: try again with more room.
        if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
        if (buf.size() >= (1u << 16)) return {};
        buf.resize(buf.size() * 2);
    }
}

}  // namespace platform

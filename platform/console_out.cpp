// SPDX-License-Identifier: Apache-2.0
#include "platform/console_out.h"

#include <cerrno>

namespace platform {

// Writes the bytes and flushes at once, with errno zeroed beforehand so that no earlier error is
// reported.
bool write_console_stream(std::FILE* stream, const char* text, size_t n) {
    errno = 0;
    const bool written = std::fwrite(text, 1, n, stream) == n;
    // The flush runs even after a short write.
    return std::fflush(stream) == 0 && written;
}

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "platform/file_handle.h"

#include "platform/robust_io.h"

namespace platform {

void FileHandle::reset(int fd) noexcept {
    const int old = fd_;
    fd_ = fd < 0 ? -1 : fd;
    // Resetting to the descriptor already held leaves it open instead of closing it underfoot.
    if (old >= 0 && old != fd_) robust_close(old);
}

}  // namespace platform

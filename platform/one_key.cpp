// SPDX-License-Identifier: Apache-2.0
#include "platform/one_key.h"

#include <termios.h>
#include <unistd.h>

#include "platform/robust_io.h"

namespace platform {

// Reads a single byte, turning off a terminal's line buffering and echo just for that read.
int read_one_key(int fd) {
    struct termios saved;
    const bool tty = isatty(fd) && tcgetattr(fd, &saved) == 0;
    if (tty) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // With one byte and no timer, the read blocks until something is typed.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        tcsetattr(fd, TCSANOW, &raw);
    }
    unsigned char c = 0;
    const ssize_t n = robust_read(fd, &c, 1);
    if (tty) tcsetattr(fd, TCSANOW, &saved);
    return n == 1 ? c : -1;
}

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
// bench-key-spin: waits for a key the way a DOS program's key loop does, asking the
// keyboard again and again whether a key is there (BIOS service 01h in a loop), here a
// non-blocking read of the terminal without pause. Ends on "q".
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main() {
    struct termios saved;
    const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        struct termios raw = saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    const int flags = fcntl(STDIN_FILENO, F_GETFL);
    fcntl(STDIN_FILENO, F_SETFL, flags | O_NONBLOCK);
    std::printf("waiting for a key (polling)\n");
    std::fflush(stdout);
    unsigned long polls = 0;
    for (;;) {
        char c;
        const ssize_t n = read(STDIN_FILENO, &c, 1);
        ++polls;
        if (n == 1 && c == 'q') break;
        if (n == 0 && !tty) break;  // end of input
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
    fcntl(STDIN_FILENO, F_SETFL, flags);
    if (tty) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::printf("%lu polls\n", polls);
    return 0;
}

// SPDX-License-Identifier: Apache-2.0
// The POSIX calls of platform/win/include/, over the Windows console and C runtime.
#include <windows.h>

#include <io.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

HANDLE console_of(int fd) {
    const intptr_t h = _get_osfhandle(fd);
    if (h == -1) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(h);
}

}  // namespace

int poll(struct pollfd* fds, nfds_t n, int timeout_ms) {
    // Files, pipes and consoles block on Windows, so whatever asked is ready; the wait only
    // keeps a caller that loops on a refusal from spinning.
    if (timeout_ms > 0) Sleep(static_cast<DWORD>(timeout_ms < 10 ? timeout_ms : 10));
    for (nfds_t i = 0; i < n; ++i) fds[i].revents = static_cast<short>(fds[i].events & (POLLIN | POLLOUT));
    return static_cast<int>(n);
}

const char* nl_langinfo(nl_item item) {
    static char name[16];
    if (item != CODESET) return "";
    std::snprintf(name, sizeof name, "CP%u", GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP());
    return std::strcmp(name, "CP65001") == 0 ? "UTF-8" : name;
}

int tcgetattr(int fd, struct termios* t) {
    DWORD mode = 0;
    if (!GetConsoleMode(console_of(fd), &mode)) {
        errno = ENOTTY;
        return -1;
    }
    std::memset(t, 0, sizeof *t);
    t->console_mode = mode;
    if (mode & ENABLE_LINE_INPUT) t->c_lflag |= ICANON;
    if (mode & ENABLE_ECHO_INPUT) t->c_lflag |= ECHO;
    t->c_cc[VMIN] = 1;
    return 0;
}

int tcsetattr(int fd, int, const struct termios* t) {
    DWORD mode = t->console_mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    if (t->c_lflag & ICANON) mode |= ENABLE_LINE_INPUT;
    // Echo needs line input on the Windows console.
    if ((t->c_lflag & ECHO) && (t->c_lflag & ICANON)) mode |= ENABLE_ECHO_INPUT;
    if (!SetConsoleMode(console_of(fd), mode)) {
        errno = ENOTTY;
        return -1;
    }
    return 0;
}

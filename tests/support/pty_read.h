// SPDX-License-Identifier: Apache-2.0
// Reading what a program wrote to the master side of a pseudo-terminal.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <string>

// Waits up to `wait_ms` for bytes on `master` and appends one read of them to `out`; false
// when none came (or the other side is gone).
inline bool read_pty_some(int master, int wait_ms, std::string& out) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
    return true;
}

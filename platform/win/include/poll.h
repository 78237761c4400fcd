// SPDX-License-Identifier: Apache-2.0
// Waiting for a descriptor, for the one place the portable code waits: a write to an output
// that said it would block. Windows files and pipes block instead, so this only waits.
#pragma once

#define POLLIN 0x001
#define POLLOUT 0x004
#define POLLERR 0x008
#define POLLHUP 0x010
#define POLLNVAL 0x020

struct pollfd {
    int fd;
    short events;
    short revents;
};
typedef unsigned long nfds_t;

int poll(struct pollfd* fds, nfds_t n, int timeout_ms);

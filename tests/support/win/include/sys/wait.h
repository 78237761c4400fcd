// SPDX-License-Identifier: Apache-2.0
// No child processes by fork on Windows (see posix_test_compat.h): waiting finds none.
#pragma once

#include <errno.h>

#define WIFEXITED(s) (((s) & 0x7f) == 0)
#define WEXITSTATUS(s) (((s) >> 8) & 0xff)
#define WIFSIGNALED(s) 0
#define WTERMSIG(s) 0
#define WNOHANG 1

inline int waitpid(int, int*, int) {
    errno = ECHILD;
    return -1;
}

// SPDX-License-Identifier: Apache-2.0
// The few POSIX names the portable sources use that the Windows C runtime lacks, given the
// meaning they have there. Included ahead of every source of the Windows build, so the code
// above platform/ reads the same on both systems.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>

// Opens on Windows never block on a file, never take a controlling terminal and are not
// inherited by child processes.
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
// A directory opened to make its entries durable (platform/win/os.cpp opens it as one).
#ifndef O_DIRECTORY
#define O_DIRECTORY 0x00200000
#endif
#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
// There are no symbolic links that stat() does not follow, nor FIFOs or sockets in a tree.
#ifndef S_ISLNK
#define S_ISLNK(m) 0
#endif
#ifndef S_ISSOCK
#define S_ISSOCK(m) 0
#endif
#ifndef EWOULDBLOCK
#define EWOULDBLOCK EAGAIN
#endif

#ifdef __cplusplus
#include <direct.h>
extern "C++" {
// Directories have no permission bits on Windows.
inline int mkdir(const char* path, mode_t) { return _mkdir(path); }
inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name) != nullptr) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
}
#endif

// SPDX-License-Identifier: Apache-2.0
// The few POSIX names the portable sources use that the Windows C runtime lacks, given the
// meaning they have there. Included ahead of every source of the Windows build, so the code
// above platform/ reads the same on both systems.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

// Files have no owners to give away there, and signal masks are the runtime's plain sets.
typedef int uid_t;
typedef int gid_t;
#ifndef _POSIX
typedef _sigset_t sigset_t;
#endif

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

// ctime as POSIX has it: the day of the month padded with a space ("Jul  1"), where the
// Windows runtime writes a zero.
inline char* posix_ctime_r(const time_t* t, char* buf) {
    static const char days[] = "SunMonTueWedThuFriSat", months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    struct tm tm;
    if (localtime_s(&tm, t) != 0) return nullptr;
    snprintf(buf, 26, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days + 3 * tm.tm_wday, months + 3 * tm.tm_mon, tm.tm_mday,
              tm.tm_hour, tm.tm_min, tm.tm_sec, 1900 + tm.tm_year);
    return buf;
}
#undef ctime_r
#define ctime_r posix_ctime_r
}
#endif

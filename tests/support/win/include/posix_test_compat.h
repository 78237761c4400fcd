// SPDX-License-Identifier: Apache-2.0
// What the tests use of POSIX beyond the program's own needs, on Windows: the calls exist
// so every test file builds, and those without a Windows meaning fail as unsupported
// (ENOSYS). The tests that need them are skipped there (tests/support/skip.h).
#pragma once

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#ifdef __cplusplus
extern "C++" {
inline int fork() {
    errno = ENOSYS;
    return -1;
}
inline int pipe(int fds[2]) { return _pipe(fds, 65536, _O_BINARY); }
inline unsigned alarm(unsigned) { return 0; }  // no watchdog: ctest's timeout stands in
inline int geteuid() { return 1; }             // never the superuser
inline int mkfifo(const char*, int) {
    errno = ENOSYS;
    return -1;
}
inline int symlink(const char*, const char*) {
    errno = ENOSYS;
    return -1;
}
// Declared as <windows.h> declares it, so a test may include that too.
struct _SECURITY_ATTRIBUTES;
extern "C" __declspec(dllimport) int __stdcall CreateHardLinkA(const char* name, const char* existing,
                                                               struct _SECURITY_ATTRIBUTES* security);
inline int link(const char* existing, const char* name) {
    if (CreateHardLinkA(name, existing, nullptr)) return 0;
    errno = EACCES;
    return -1;
}
inline int lstat(const char* path, struct stat* st) { return stat(path, st); }
inline char* realpath(const char* path, char* resolved) { return _fullpath(resolved, path, 260); }
inline const char* strcasestr(const char* hay, const char* needle) {
    const size_t n = strlen(needle);
    for (; *hay; ++hay)
        if (strncasecmp(hay, needle, n) == 0) return hay;
    return n == 0 ? hay : nullptr;
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"  // glibc's struct and function share the name
struct mallinfo2 {
    size_t uordblks, hblkhd;
};
// The heap in use, as the runtime's heap walk counts it.
inline struct mallinfo2 mallinfo2() {
    struct mallinfo2 m = {0, 0};
    _HEAPINFO h;
    h._pentry = nullptr;
    while (_heapwalk(&h) == _HEAPOK)
        if (h._useflag == _USEDENTRY) m.uordblks += h._size;
    return m;
}
#pragma GCC diagnostic pop
}
#endif

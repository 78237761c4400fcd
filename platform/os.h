// SPDX-License-Identifier: Apache-2.0
// The one seam between this program and the operating system's file services.
//
// Every file system call the program makes goes through the table returned by os(), so
// tests can swap single entries to fail the n-th call of a save, count opens, or fake a
// lock held by another process. The real table calls Linux directly.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace platform {

// How an open shares the file with other processes while it is held. Windows makes them the
// open's share modes; on Linux the open ignores them and the caller takes flock locks. An
// open with none of them denies nothing. On Windows a call that another process's share
// mode refuses (a sharing violation) fails with EBUSY, a refusal of this user's rights with
// EACCES.
constexpr int kOpenDenyWrite = 1 << 25;
constexpr int kOpenDenyRead = 1 << 26;
constexpr int kOpenDenyAll = kOpenDenyWrite | kOpenDenyRead;

struct OsCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buf, size_t n);
    ssize_t (*write)(int fd, const void* buf, size_t n);
    ssize_t (*pread)(int fd, void* buf, size_t n, off_t at);
    ssize_t (*pwrite)(int fd, const void* buf, size_t n, off_t at);
    off_t (*lseek)(int fd, off_t off, int whence);
    int (*flock)(int fd, int op);
    int (*ftruncate)(int fd, off_t len);
    int (*fsync)(int fd);
    // posix_fallocate semantics: returns 0 or an error number (errno is not used).
    int (*fallocate)(int fd, off_t off, off_t len);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*access)(const char* path, int mode);
    int (*unlink)(const char* path);
    int (*rename)(const char* from, const char* to);
    int (*chdir)(const char* path);
    char* (*getcwd)(char* buf, size_t n);
    char* (*realpath)(const char* path, char* resolved);  // resolved has room for PATH_MAX
    DIR* (*opendir)(const char* path);
    struct dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    // Extended attributes, as Linux's f*xattr calls: the access ACL and the other attributes
    // a save gives the new file. Where the system has none (Windows) they fail with ENOTSUP.
    ssize_t (*flistxattr)(int fd, char* list, size_t size);
    ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
    int (*fsetxattr)(int fd, const char* name, const void* value, size_t size, int flags);
    int (*fremovexattr)(int fd, const char* name);
};

// The table in force. Tests may assign to its entries; reset_os() puts the real calls back.
OsCalls& os();
const OsCalls& real_os();
void reset_os();

// RAII helper for tests and tools: restores the real table when it goes out of scope.
struct OsOverride {
    OsOverride() = default;
    OsOverride(const OsOverride&) = delete;
    OsOverride& operator=(const OsOverride&) = delete;
    ~OsOverride() { reset_os(); }
};

}  // namespace platform

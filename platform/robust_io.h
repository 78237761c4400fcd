// SPDX-License-Identifier: Apache-2.0
// The one retry policy for system calls: an interrupted call (EINTR) is made again, and a
// read or write the system cut short is carried on from where it stopped, so no caller
// writes its own loop. Every system call above platform/ is made through these; each still
// goes through the os() table, so tests that fail or count single calls see each attempt.
// (How long to keep trying while another program holds a file is a matter of sharing, not of
// system calls: dosenv's RetryBudget.)
//
// Conventions: calls that succeed or fail return bool (errno holds the failing call's
// error); calls that yield a descriptor or a count return it, or -1. close() is never
// retried: on Linux the descriptor is gone even when close reports EINTR.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <string>

namespace platform {

int robust_open(const char* path, int flags, mode_t mode);
bool robust_fstat(int fd, struct stat& st);
bool robust_fsync(int fd);
bool robust_ftruncate(int fd, off_t length);
bool robust_flock(int fd, int op);
bool robust_unlink(const char* path);
bool robust_fchmod(int fd, mode_t mode);
bool robust_fchown(int fd, uid_t owner, gid_t group);
bool robust_rename(const char* from, const char* to);
bool robust_stat(const char* path, struct stat& st);
bool robust_lstat(const char* path, struct stat& st);
bool robust_access(const char* path, int mode);
// The path with every symbolic link resolved, or "" when it cannot be (errno says why).
std::string robust_realpath(const char* path);
// The new offset, or -1.
off_t robust_lseek(int fd, off_t offset, int whence);
// Extended attributes: the list's or the value's length (0 with a null buffer: the length
// needed), or -1.
ssize_t robust_flistxattr(int fd, char* list, size_t size);
ssize_t robust_fgetxattr(int fd, const char* name, void* value, size_t size);
bool robust_fsetxattr(int fd, const char* name, const void* value, size_t size);
bool robust_fremovexattr(int fd, const char* name);
// One close, never repeated (see above); false when the system reported an error.
bool robust_close(int fd);
// posix_fallocate's convention: 0 or an error number.
int robust_fallocate(int fd, off_t offset, off_t length);

// One read at the current position: the bytes it gave (0 at the end), or -1.
ssize_t robust_read(int fd, void* buf, size_t n);
// Reads until `n` bytes are in or the data ends: the count (less than `n` only at the end),
// or -1 when a read fails before any byte arrived. `got_error` (when given) tells a failure
// after some bytes from an end.
ssize_t robust_read_full(int fd, void* buf, size_t n, bool* got_error = nullptr);
// Reads at `at` until `n` bytes are in or the file ends: the count, or -1 on an error.
ssize_t robust_pread(int fd, void* buf, size_t n, off_t at);

// Writes all `n` bytes at the current position: the count written, which is less than `n`
// only when a write failed after some bytes went out; -1 when nothing was written.
ssize_t robust_write(int fd, const void* buf, size_t n);
// robust_write for a descriptor that may be non-blocking (a terminal): when the system
// says it would block, waits until it can take more. The count written, or -1.
ssize_t robust_write_waiting(int fd, const void* buf, size_t n);
// Writes all `n` bytes at `at`; false when any write failed (a write of nothing counts as EIO).
bool robust_pwrite(int fd, const void* buf, size_t n, off_t at);

// Sleeps the whole time even when signals interrupt the sleep.
void robust_sleep(const struct timespec& duration);

}  // namespace platform

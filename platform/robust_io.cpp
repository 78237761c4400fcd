// SPDX-License-Identifier: Apache-2.0
#include "platform/robust_io.h"

#include <limits.h>
#include <poll.h>

#include <cerrno>

#include "platform/os.h"

namespace platform {

// Calls `f` until it returns something other than an interruption.
template <typename F>
static auto retry(F f) {
    // `f` must return a signed result and set errno when it is negative. Zero counts as a result,
    // so a read at the end of the data is not repeated.
    for (;;) {
        auto r = f();
        if (!(r < 0 && errno == EINTR)) return r;
    }
}

int robust_open(const char* path, int flags, mode_t mode) {
    return retry([&] { return os().open(path, flags, mode); });
}

bool robust_fstat(int fd, struct stat& st) {
    return retry([&] { return os().fstat(fd, &st); }) == 0;
}

bool robust_fsync(int fd) {
    return retry([&] { return os().fsync(fd); }) == 0;
}

bool robust_ftruncate(int fd, off_t length) {
    return retry([&] { return os().ftruncate(fd, length); }) == 0;
}

// With LOCK_NB in `op`, a lock held elsewhere gives false at once with EWOULDBLOCK; only an
// interrupted call is made again.
bool robust_flock(int fd, int op) {
    return retry([&] { return os().flock(fd, op); }) == 0;
}

bool robust_unlink(const char* path) {
    return retry([&] { return os().unlink(path); }) == 0;
}

bool robust_fchmod(int fd, mode_t mode) {
    return retry([&] { return os().fchmod(fd, mode); }) == 0;
}

bool robust_fchown(int fd, uid_t owner, gid_t group) {
    return retry([&] { return os().fchown(fd, owner, group); }) == 0;
}

bool robust_rename(const char* from, const char* to) {
    return retry([&] { return os().rename(from, to); }) == 0;
}

bool robust_stat(const char* path, struct stat& st) {
    return retry([&] { return os().stat(path, &st); }) == 0;
}

bool robust_lstat(const char* path, struct stat& st) {
    return retry([&] { return os().lstat(path, &st); }) == 0;
}

bool robust_access(const char* path, int mode) {
    return retry([&] { return os().access(path, mode); }) == 0;
}

std::string robust_realpath(const char* path) {
    // realpath yields a pointer, which retry() cannot test for a negative value, so the loop is
    // written out here. The result is copied into the string before `buf` goes away.
    char buf[PATH_MAX];
    for (;;) {
        if (os().realpath(path, buf) != nullptr) return buf;
        if (errno != EINTR) return {};
    }
}

off_t robust_lseek(int fd, off_t offset, int whence) {
    return retry([&] { return os().lseek(fd, offset, whence); });
}

ssize_t robust_flistxattr(int fd, char* list, size_t size) {
    return retry([&] { return os().flistxattr(fd, list, size); });
}

ssize_t robust_fgetxattr(int fd, const char* name, void* value, size_t size) {
    return retry([&] { return os().fgetxattr(fd, name, value, size); });
}

bool robust_fsetxattr(int fd, const char* name, const void* value, size_t size) {
    // Flags of 0 let the call create the attribute or replace one already there.
    return retry([&] { return os().fsetxattr(fd, name, value, size, 0); }) == 0;
}

bool robust_fremovexattr(int fd, const char* name) {
    return retry([&] { return os().fremovexattr(fd, name); }) == 0;
}

// The number may already belong to a file opened by another thread, which a second close would
// shut.
bool robust_close(int fd) { return os().close(fd) == 0; }

int robust_fallocate(int fd, off_t offset, off_t length) {
    // The error is the return value, a positive number, and errno is not used, so retry() would
    // take EINTR for a result.
    for (;;) {
        const int e = os().fallocate(fd, offset, length);
        if (e != EINTR) return e;
    }
}

ssize_t robust_read(int fd, void* buf, size_t n) {
    return retry([&] { return os().read(fd, buf, n); });
}

// Adds up short reads: for n = 10, reads of 4 and 6 give 10. If the second read fails instead, the
// count is 4 and *got_error is true; a caller that passes null sees the same 4 as at the end of
// the data.
ssize_t robust_read_full(int fd, void* buf, size_t n, bool* got_error) {
    auto* out = static_cast<char*>(buf);
    size_t got = 0;
    if (got_error != nullptr) *got_error = false;
    while (got < n) {
        const ssize_t r = robust_read(fd, out + got, n - got);
        if (r < 0) {
            if (got_error != nullptr) *got_error = true;
            return got > 0 ? static_cast<ssize_t>(got) : -1;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

// Unlike robust_read_full(), a failure gives -1 even after some bytes arrived. The position moves
// on by `got` for each piece, since pread leaves the descriptor's own offset alone.
ssize_t robust_pread(int fd, void* buf, size_t n, off_t at) {
    auto* out = static_cast<char*>(buf);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = retry([&] { return os().pread(fd, out + got, n - got, at + static_cast<off_t>(got)); });
        if (r < 0) return -1;
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

// Writes all `n` bytes, waiting for room when the descriptor is non-blocking and full and
// `wait_for_room` says so.
static ssize_t write_all(int fd, const void* buf, size_t n, bool wait_for_room) {
    const auto* in = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = retry([&] { return os().write(fd, in + done, n - done); });
        // Without `wait_for_room` a full descriptor falls through to the failure return below,
        // with the short count or -1.
        if (w < 0 && wait_for_room && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd pfd = {fd, POLLOUT, 0};
            // Waits at most 100 ms. The result is not needed: whether there is room or the time
            // ran out, the write is tried again and decides.
            poll(&pfd, 1, 100);
            continue;
        }
        // A write that takes nothing ends the loop like a failure, so it cannot spin. With n = 0
        // the loop is never entered and the result is 0.
        if (w <= 0) return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<size_t>(w);
    }
    return static_cast<ssize_t>(done);
}

ssize_t robust_write(int fd, const void* buf, size_t n) { return write_all(fd, buf, n, false); }

ssize_t robust_write_waiting(int fd, const void* buf, size_t n) { return write_all(fd, buf, n, true); }

bool robust_pwrite(int fd, const void* buf, size_t n, off_t at) {
    const auto* in = static_cast<const char*>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = retry([&] { return os().pwrite(fd, in + done, n - done, at + static_cast<off_t>(done)); });
        if (w <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied; otherwise the caller would
            // read a stale error.
            if (w == 0) errno = EIO;
            return false;
        }
        done += static_cast<size_t>(w);
    }
    return true;
}

void robust_sleep(const struct timespec& duration) {
    struct timespec left = duration;
    // nanosleep stores the time still left in its second argument, so each new call sleeps only
    // the remainder. Any error but EINTR ends the loop.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace platform

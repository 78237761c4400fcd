// SPDX-License-Identifier: Apache-2.0
#include "dosenv/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dosenv/multitasker.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/os.h"
#include "platform/robust_io.h"

namespace {

using platform::FileHandle;

constexpr unsigned kWaitMs = 10;

int access_mode(int access) { return access & O_ACCMODE; }

// One attempt: resolve the DOS name, open, then take the lock without blocking. A refused
// lock is the sharing violation (EBUSY), as a share mode's refusal is on Windows, and apart
// from a refusal of this user's rights (EACCES), which no waiting mends.
FileHandle try_open(const std::string& host, int flags, mode_t perm, SharingMode share) {
    if (host.empty()) {
        errno = ENOENT;
        return {};
    }
    const bool truncate = (flags & O_TRUNC) != 0;
    // Truncating before the lock is held would empty a file another process is using.
    // Without blocking: opening a FIFO would otherwise wait for a writer for ever.
    const int deny = share == SharingMode::deny_write  ? platform::kOpenDenyWrite
                     : share == SharingMode::deny_read ? platform::kOpenDenyRead
                                                       : platform::kOpenDenyAll;
    FileHandle f(platform::robust_open(host.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY | deny, perm));
    if (!f) return {};
    // Only regular files are files here: a directory, a FIFO, a device or a socket is
    // refused as a file that cannot be opened.
    struct stat st{};
    const bool examined = platform::robust_fstat(f.get(), st);
    if (!examined || !S_ISREG(st.st_mode)) {
        const int e = !examined ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        f.reset();
        // A file this open has just created is not left behind empty.
        if (!examined && (flags & O_EXCL) != 0) platform::robust_unlink(host.c_str());
        errno = e;
        return {};
    }
    const int op = (share == SharingMode::deny_write ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (!platform::robust_flock(f.get(), op) && (errno == EWOULDBLOCK || errno == EAGAIN)) {
        f.reset();
        errno = EBUSY;
        return {};
    }
    // Any other lock error (a file system without flock) leaves the file open unlocked.
    if (truncate && !platform::robust_ftruncate(f.get(), 0)) {
        const int e = errno;
        f.reset();
        errno = e;
        return {};
    }
    return f;
}

bool exists(const std::string& host) {
    struct stat st;
    if (host.empty()) {
        errno = ENOENT;
        return false;
    }
    return platform::robust_stat(host.c_str(), st);
}

// The descriptor's file is still the one the name stands for.
bool still_named(int fd, const std::string& host) {
    struct stat a, b;
    if (!platform::robust_fstat(fd, a) || !platform::robust_stat(host.c_str(), b)) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Held by another process: its lock, or on Windows its share mode.
bool held_elsewhere() { return errno == EBUSY; }

// The retry loop of every open: a missing file fails at once, anything else (a refusal of
// rights too) gets one wait and another try, and one held by another process keeps being
// tried within the budget.
FileHandle open_held(const std::string& host, int flags, mode_t perm, SharingMode share, RetryBudget budget) {
    FileHandle f = try_open(host, flags, perm, share);
    if (f) return f;
    const int saved = errno;
    if (!exists(host)) {
        // A create that failed keeps its own error (a directory that cannot be written,
        // say); otherwise errno is the existence test's.
        if ((flags & O_CREAT) != 0) errno = saved;
        return {};
    }
    errno = saved;
    platform::delay_ms(kWaitMs);
    int counter = 1;
    f = try_open(host, flags, perm, share);
    while (!f && held_elsewhere() && counter < budget.opens - 1) {
        if (!budget.release_on_alternate_tries || counter % 2 == 1)
            platform::delay_ms(kWaitMs);
        else
            release_timeslice();
        ++counter;
        f = try_open(host, flags, perm, share);
    }
    return f;
}

FileHandle open_with_retry(const char* path, int flags, mode_t perm, SharingMode share, RetryBudget budget) {
    const std::string host = platform::host_path(path != nullptr ? path : "");
    if (budget.replaced_name_opens <= 0) return open_held(host, flags, perm, share, budget);
    for (int opens = 0; opens < budget.replaced_name_opens; ++opens) {
        FileHandle f = open_held(host, flags, perm, share, budget);
        if (!f || still_named(f.get(), host)) return f;
    }
    errno = EAGAIN;
    return {};
}

}  // namespace

SharingMode sharing_for_access(int access, int permission) {
    const int acc = access_mode(access);
    if (acc == O_WRONLY || acc == O_RDWR || (permission & kPermWrite) != 0) return SharingMode::deny_all;
    return SharingMode::deny_write;
}

FileHandle open_shared(const char* path, int access, int permission, RetryBudget budget) {
    const SharingMode share = sharing_for_access(access, permission);
    const int flags = access & ~(kOpenText | kOpenBinary);
    const mode_t perm = (permission & kPermWrite) != 0 ? 0666 : 0444;
    return open_with_retry(path, flags, perm, share, budget);
}

FileHandle open_shared(const char* path, int access, RetryBudget budget) {
    const int acc = access_mode(access);
    int perm = 0;
    if (acc == O_WRONLY || acc == O_RDWR) perm |= kPermWrite;
    if (acc == O_RDONLY || acc == O_RDWR) perm |= kPermRead;
    return open_shared(path, access, perm, budget);
}

FileHandle open_shared(const char* path, int access, SharingMode share, RetryBudget budget) {
    return open_with_retry(path, access & ~(kOpenText | kOpenBinary), 0666, share, budget);
}

SharingMode sharing_for_mode(const char* mode) {
    SharingMode share = SharingMode::deny_write;
    if (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr)
        share = SharingMode::deny_read;
    return share;
}

FileHandle open_shared(const char* path, const char* mode, RetryBudget budget) {
    if (mode == nullptr) return {};
    int flags = O_RDONLY;
    const bool has_w = std::strchr(mode, 'w') != nullptr;
    const bool has_a = !has_w && std::strchr(mode, 'a') != nullptr;
    if (has_w) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
        if (std::strchr(mode, 'x') != nullptr) flags = O_RDWR | O_CREAT | O_EXCL;
    } else if (has_a) {
        flags = O_RDWR | O_CREAT;
    }
    if (std::strchr(mode, '+') != nullptr) flags = (flags & ~O_ACCMODE) | O_RDWR;
    FileHandle f = open_with_retry(path, flags, 0666, sharing_for_mode(mode), budget);
    if (f && has_a && platform::robust_lseek(f.get(), 0, SEEK_END) < 0) return {};
    return f;
}

int32_t seek_shared(const FileHandle& f, int32_t offset, int origin) {
    if (!f) return -1;
    const off_t r = platform::robust_lseek(f.get(), offset, origin);
    if (r < 0 || r > INT32_MAX) return -1;
    return static_cast<int32_t>(r);
}

int read_shared(const FileHandle& f, void* buf, uint16_t count) {
    if (!f) return -1;
    return static_cast<int>(platform::robust_read_full(f.get(), buf, count));
}

int write_shared(const FileHandle& f, const void* buf, uint16_t count) {
    if (!f) return -1;
    return static_cast<int>(platform::robust_write(f.get(), buf, count));
}

// ---- DOS text mode ----

bool DosTextReader::refill() {
    if (pos_ < len_) {
        std::memmove(raw_, raw_ + pos_, len_ - pos_);
        len_ -= pos_;
    } else {
        len_ = 0;
    }
    pos_ = 0;
    const ssize_t n = platform::robust_read(file_.get(), raw_ + len_, sizeof raw_ - len_);
    if (n < 0) failed_ = true;
    if (n <= 0) return false;
    len_ += static_cast<size_t>(n);
    return true;
}

int DosTextReader::read(void* buf, size_t count) {
    if (!file_) return -1;
    auto* out = static_cast<unsigned char*>(buf);
    size_t n = 0;
    failed_ = false;
    while (n < count && !ended_) {
        if (pos_ >= len_ && !refill()) break;
        const unsigned char b = raw_[pos_];
        if (b == 0x1A) {
            ended_ = true;
            break;
        }
        if (b == '\r') {
            if (pos_ + 1 >= len_) refill();  // look at the byte after the CR
            if (pos_ + 1 < len_ && raw_[pos_ + 1] == '\n') {
                ++pos_;  // drop the CR of a CR LF pair
                continue;
            }
        }
        out[n++] = b;
        ++pos_;
    }
    if (n == 0 && failed_) return -1;
    return static_cast<int>(n);
}

int DosTextReader::get() {
    unsigned char c;
    return read(&c, 1) == 1 ? c : -1;
}

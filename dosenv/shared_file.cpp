// SPDX-License-Identifier: Apache-2.0
#include "dosenv/shared_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "dosenv/multitasker.h"
#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/os.h"
#include "platform/robust_io.h"

namespace {

using platform::os;

constexpr unsigned kWaitMs = 10;
constexpr int kRetryLimit = 100;

// Descriptors opened in text mode, and whether their data has already ended at a Ctrl-Z.
struct TextState {
    bool ended = false;
};
std::map<int, TextState> text_fds;

int access_mode(int access) { return access & O_ACCMODE; }

// One attempt: resolve the DOS name, open, then take the lock without blocking. A refused
// lock is reported as access denied, as DOS reports a sharing violation.
int try_open(const std::string& host, int flags, mode_t perm, SharingMode share) {
    if (host.empty()) {
        errno = ENOENT;
        return -1;
    }
    const bool truncate = (flags & O_TRUNC) != 0;
    // Truncating before the lock is held would empty a file another process is using.
    // Without blocking: opening a FIFO would otherwise wait for a writer for ever.
    const int fd = os().open(host.c_str(), (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY, perm);
    if (fd < 0) return -1;
    // Only regular files are files here: a directory, a FIFO, a device or a socket is
    // refused as a file that cannot be opened.
    struct stat st{};
    const bool examined = platform::robust_fstat(fd, st);
    if (!examined || !S_ISREG(st.st_mode)) {
        const int e = !examined ? errno : S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        os().close(fd);
        // A file this open has just created is not left behind empty.
        if (!examined && (flags & O_EXCL) != 0) os().unlink(host.c_str());
        errno = e;
        return -1;
    }
    const int op = (share == SharingMode::deny_write ? LOCK_SH : LOCK_EX) | LOCK_NB;
    if (!platform::robust_flock(fd, op) && (errno == EWOULDBLOCK || errno == EAGAIN)) {
        os().close(fd);
        errno = EACCES;
        return -1;
    }
    // Any other lock error (a file system without flock) leaves the file open unlocked.
    if (truncate && os().ftruncate(fd, 0) != 0) {
        const int e = errno;
        os().close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

bool exists(const std::string& host) {
    struct stat st;
    if (host.empty()) {
        errno = ENOENT;
        return false;
    }
    return os().stat(host.c_str(), &st) == 0;
}

bool denied() { return errno == EACCES || errno == EPERM; }

// The retry loop shared by both opens. `release_every_second` picks open_shared's pattern
// (wait on odd attempts, give up the time slice on even ones) over fopen_shared's (wait).
int open_with_retry(const char* path, int flags, mode_t perm, SharingMode share, bool release_every_second) {
    const std::string host = platform::host_path(path != nullptr ? path : "");
    int fd = try_open(host, flags, perm, share);
    if (fd >= 0) return fd;
    int saved = errno;
    if (!exists(host)) {
        // A create that failed keeps its own error (a directory that cannot be written,
        // say); otherwise errno is the existence test's.
        if ((flags & O_CREAT) != 0) errno = saved;
        return -1;
    }
    errno = saved;
    platform::delay_ms(kWaitMs);
    int counter = 1;
    fd = try_open(host, flags, perm, share);
    while (fd < 0 && denied() && counter < kRetryLimit) {
        if (!release_every_second || counter % 2 == 1)
            platform::delay_ms(kWaitMs);
        else
            release_timeslice();
        ++counter;
        fd = try_open(host, flags, perm, share);
    }
    return fd;
}

// ---- buffered streams over the seam, with DOS text-mode reads ----

struct Cookie {
    int fd = -1;
    bool text = true;
    bool ended = false;     // a Ctrl-Z was read
    unsigned char raw[4096] = {};
    size_t pos = 0, len = 0;  // unconsumed raw bytes
};

std::map<std::FILE*, Cookie*> streams;

bool refill(Cookie* c) {
    if (c->pos < c->len) {
        std::memmove(c->raw, c->raw + c->pos, c->len - c->pos);
        c->len -= c->pos;
    } else {
        c->len = 0;
    }
    c->pos = 0;
    const ssize_t n = platform::robust_read(c->fd, c->raw + c->len, sizeof c->raw - c->len);
    if (n <= 0) return false;
    c->len += static_cast<size_t>(n);
    return true;
}

ssize_t cookie_read(void* vc, char* out, size_t size) {
    auto* c = static_cast<Cookie*>(vc);
    size_t n = 0;
    while (n < size && !c->ended) {
        if (c->pos >= c->len && !refill(c)) break;
        const unsigned char b = c->raw[c->pos];
        if (c->text && b == 0x1A) {
            c->ended = true;
            break;
        }
        if (c->text && b == '\r') {
            if (c->pos + 1 >= c->len) refill(c);  // look at the byte after the CR
            if (c->pos + 1 < c->len && c->raw[c->pos + 1] == '\n') {
                ++c->pos;  // drop the CR of a CR LF pair
                continue;
            }
        }
        out[n++] = static_cast<char>(b);
        ++c->pos;
    }
    return static_cast<ssize_t>(n);
}

ssize_t cookie_write(void* vc, const char* buf, size_t size) {
    auto* c = static_cast<Cookie*>(vc);
    if (c->pos < c->len) {  // writing after a read: put the position where the reader is
        os().lseek(c->fd, -static_cast<off_t>(c->len - c->pos), SEEK_CUR);
        c->pos = c->len = 0;
    }
    return platform::robust_write(c->fd, buf, size);
}

int cookie_seek(void* vc, off64_t* off, int whence) {
    auto* c = static_cast<Cookie*>(vc);
    off_t target = *off;
    if (whence == SEEK_CUR) target -= static_cast<off_t>(c->len - c->pos);
    c->pos = c->len = 0;
    if (whence != SEEK_CUR || *off != 0) c->ended = false;
    const off_t r = os().lseek(c->fd, target, whence);
    if (r < 0) return -1;
    *off = r;
    return 0;
}

int cookie_close(void* vc) {
    auto* c = static_cast<Cookie*>(vc);
    const int r = os().close(c->fd);
    delete c;
    return r;
}

}  // namespace

SharingMode sharing_for_access(int access, int permission) {
    const int acc = access_mode(access);
    if (acc == O_WRONLY || acc == O_RDWR || (permission & kPermWrite) != 0) return SharingMode::deny_all;
    return SharingMode::deny_write;
}

int open_shared(const char* path, int access, int permission) {
    const SharingMode share = sharing_for_access(access, permission);
    const bool text = (access & kOpenBinary) == 0;
    const int flags = access & ~(kOpenText | kOpenBinary);
    const mode_t perm = (permission & kPermWrite) != 0 ? 0666 : 0444;
    const int fd = open_with_retry(path, flags, perm, share, true);
    if (fd >= 0) {
        if (text)
            text_fds[fd] = TextState{};
        else
            text_fds.erase(fd);
    }
    return fd;
}

int open_shared(const char* path, int access) {
    const int acc = access_mode(access);
    int perm = 0;
    if (acc == O_WRONLY || acc == O_RDWR) perm |= kPermWrite;
    if (acc == O_RDONLY || acc == O_RDWR) perm |= kPermRead;
    return open_shared(path, access, perm);
}

SharingMode sharing_for_mode(const char* mode) {
    SharingMode share = SharingMode::deny_write;
    if (std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr)
        share = SharingMode::deny_read;
    return share;
}

std::FILE* fopen_shared(const char* path, const char* mode) {
    if (mode == nullptr) return nullptr;
    int flags = O_RDONLY;
    const bool has_w = std::strchr(mode, 'w') != nullptr;
    const bool has_a = !has_w && std::strchr(mode, 'a') != nullptr;
    if (has_w) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
        if (std::strchr(mode, 'x') != nullptr) flags = O_RDWR | O_CREAT | O_EXCL;
    } else if (has_a) {
        flags = O_RDWR | O_CREAT;
    }
    const bool binary = std::strchr(mode, 'b') != nullptr;
    if (std::strchr(mode, '+') != nullptr) flags = (flags & ~O_ACCMODE) | O_RDWR;
    const SharingMode share = sharing_for_mode(mode);
    const int fd = open_with_retry(path, flags, 0666, share, false);
    if (fd < 0) return nullptr;
    if (has_a && os().lseek(fd, 0, SEEK_END) < 0) {
        os().close(fd);
        return nullptr;
    }
    auto* c = new Cookie;
    c->fd = fd;
    c->text = !binary;
    cookie_io_functions_t io = {cookie_read, cookie_write, cookie_seek, cookie_close};
    // The stream's own mode: read and write always allowed at the stdio level; the
    // descriptor's access decides what really succeeds.
    std::FILE* f = fopencookie(c, "r+", io);
    if (f == nullptr) {
        os().close(fd);
        delete c;
        return nullptr;
    }
    streams[f] = c;
    return f;
}

int close_shared(int fd) {
    if (fd == -1) return -1;
    text_fds.erase(fd);
    os().close(fd);
    return -1;
}

int fclose_shared(std::FILE* f) {
    if (f == nullptr) return -1;
    streams.erase(f);
    return std::fclose(f) == 0 ? 0 : -1;
}

int32_t seek_shared(int fd, int32_t offset, int origin) {
    if (fd == -1) return -1;
    auto it = text_fds.find(fd);
    if (it != text_fds.end()) it->second.ended = false;
    const off_t r = os().lseek(fd, offset, origin);
    if (r < 0 || r > INT32_MAX) return -1;
    return static_cast<int32_t>(r);
}

int32_t fseek_shared(std::FILE* f, int32_t offset, int origin) {
    if (f == nullptr) return -1;
    return std::fseek(f, offset, origin) == 0 ? 0 : -1;
}

int read_shared(int fd, void* buf, uint16_t count) {
    if (fd == -1) return -1;
    auto it = text_fds.find(fd);
    auto* out = static_cast<unsigned char*>(buf);
    if (it == text_fds.end()) return static_cast<int>(platform::robust_read_full(fd, out, count));
    // Text mode: CR LF pairs arrive as LF, and a Ctrl-Z ends the data for good.
    TextState& st = it->second;
    size_t got = 0;
    unsigned char tmp[512];
    while (got < count && !st.ended) {
        const size_t want = std::min(sizeof tmp, static_cast<size_t>(count - got));
        const ssize_t n = platform::robust_read(fd, tmp, want);
        if (n < 0) return got > 0 ? static_cast<int>(got) : -1;
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned char b = tmp[i];
            if (b == 0x1A) {
                st.ended = true;
                os().lseek(fd, static_cast<off_t>(i - n), SEEK_CUR);
                break;
            }
            if (b == '\r') {
                unsigned char next;
                bool have_next = false;
                if (i + 1 < n) {
                    next = tmp[i + 1];
                    have_next = true;
                } else {
                    if (platform::robust_read(fd, &next, 1) == 1) {
                        have_next = true;
                        os().lseek(fd, -1, SEEK_CUR);
                    }
                }
                if (have_next && next == '\n') continue;  // the LF is delivered next
            }
            if (got < count) {
                out[got++] = b;
            } else {  // no room: leave the rest for the next read
                os().lseek(fd, static_cast<off_t>(i - n), SEEK_CUR);
                break;
            }
        }
    }
    return static_cast<int>(got);
}

int write_shared(int fd, const void* buf, uint16_t count) {
    if (fd == -1) return -1;
    return static_cast<int>(platform::robust_write(fd, buf, count));
}

size_t fread_shared(void* buf, size_t size, size_t count, std::FILE* f) {
    if (f == nullptr) return 0;
    return std::fread(buf, size, count, f);
}

size_t fwrite_shared(const void* buf, size_t size, size_t count, std::FILE* f) {
    if (f == nullptr) return 0;
    return std::fwrite(buf, size, count, f);
}

int shared_stream_fd(std::FILE* f) {
    auto it = streams.find(f);
    return it == streams.end() ? -1 : it->second->fd;
}

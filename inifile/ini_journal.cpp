#include "inifile/ini_journal.h"

#include <fcntl.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "inifile/ini_text.h"
#include "platform/os.h"

namespace ini_detail {

using platform::os;

namespace {

constexpr char kMagic[8] = {'C', 'L', 'Y', 'T', 'J', 'R', 'N', '1'};
constexpr size_t kFields = 6;  // dev, ino, at, old size, count, prefix hash
constexpr size_t kHeader = sizeof kMagic + kFields * 8;

void put64(std::string& s, uint64_t v) {
    char b[8];
    std::memcpy(b, &v, 8);
    s.append(b, 8);
}
uint64_t get64(const std::string& s, size_t at) {
    uint64_t v;
    std::memcpy(&v, s.data() + at, 8);
    return v;
}

int open_retry(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = os().open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}
bool fsync_ok(int fd) {
    int r;
    do {
        r = os().fsync(fd);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}
bool truncate_ok(int fd, off_t len) {
    int r;
    do {
        r = os().ftruncate(fd, len);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}
// A journal that is already gone counts as removed.
bool unlink_ok(const std::string& path) {
    int r;
    do {
        r = os().unlink(path.c_str());
    } while (r != 0 && errno == EINTR);
    return r == 0 || errno == ENOENT;
}
// Closing after a successful fsync: an error here cannot undo what is on disk, and the
// descriptor is released either way, so it is never retried.
void close_fd(int fd) { os().close(fd); }

// Makes the journal's directory entry durable, so a crash cannot lose the journal while
// the file is already half rewritten.
bool sync_directory(const std::string& dir) {
    const int d = open_retry(dir.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (d < 0) return false;
    int r;
    do {
        r = os().fsync(d);
    } while (r != 0 && errno == EINTR);
    // Some file systems cannot sync a directory; their entries are durable by other means.
    const bool ok = r == 0 || errno == EINVAL;
    close_fd(d);
    return ok;
}

bool fstat_retry(int fd, struct stat& st) {
    int r;
    do {
        r = os().fstat(fd, &st);
    } while (r != 0 && errno == EINTR);
    return r == 0;
}

// Hash of the file's first `len` bytes: 1 done, 0 the file is shorter, -1 a read failed.
int prefix_hash_of(int fd, off_t len, uint64_t& h) {
    h = kHashStart;
    char buf[65536];
    off_t at = 0;
    while (at < len) {
        const size_t want = static_cast<size_t>(std::min<off_t>(len - at, static_cast<off_t>(sizeof buf)));
        const ssize_t n = os().pread(fd, buf, want, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        h = hash_bytes(h, buf, static_cast<size_t>(n));
        at += n;
    }
    return 1;
}

std::string journal_bytes(const RewriteTarget& t, off_t at, const std::string& old, uint64_t prefix_hash) {
    std::string j;
    j.reserve(kHeader + old.size() + 8);
    j.append(kMagic, sizeof kMagic);
    put64(j, static_cast<uint64_t>(t.dev));
    put64(j, static_cast<uint64_t>(t.ino));
    put64(j, static_cast<uint64_t>(at));
    put64(j, static_cast<uint64_t>(at) + old.size());
    put64(j, old.size());
    put64(j, prefix_hash);
    j += old;
    put64(j, hash_bytes(kHashStart, j.data(), j.size()));
    return j;
}

// Puts the old bytes back after a failed rewrite. The journal goes only once the file
// is known to hold its old text again.
bool restore(const RewriteTarget& t, off_t at, const std::string& old, bool overwritten) {
    if (overwritten && !write_all_at(t.fd, old.data(), old.size(), at)) return false;
    if (!truncate_ok(t.fd, at + static_cast<off_t>(old.size()))) return false;
    if (!fsync_ok(t.fd)) return false;
    return unlink_ok(t.journal);
}

}  // namespace

bool make_target(int fd, const std::string& host, RewriteTarget& t) {
    struct stat st;
    if (fd < 0 || host.empty() || !fstat_retry(fd, st)) return false;
    t.fd = fd;
    t.dev = st.st_dev;
    t.ino = st.st_ino;
    t.journal = host + "-journal";
    const size_t slash = host.rfind('/');
    t.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    return true;
}

bool rewrite_from(const RewriteTarget& t, off_t at, const std::string& old, const std::string& now,
                  uint64_t prefix_hash) {
    const off_t old_size = at + static_cast<off_t>(old.size());
    const off_t new_size = at + static_cast<off_t>(now.size());

    // 1. The journal, durable before anything of the file changes.
    const std::string j = journal_bytes(t, at, old, prefix_hash);
    const int jfd = open_retry(t.journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (jfd < 0) return false;
    bool ok = write_all_at(jfd, j.data(), j.size(), 0) && fsync_ok(jfd);
    close_fd(jfd);
    if (ok) ok = sync_directory(t.directory);
    if (!ok) {
        unlink_ok(t.journal);  // the file is untouched; a journal left behind is harmless
        return false;
    }

    // 2. Room for a longer text, so a full disk shows before an old byte is overwritten.
    //    The journal already holds the old length, so a crash after this still shrinks back.
    if (new_size > old_size) {
        int e;
        do {
            e = os().fallocate(t.fd, old_size, new_size - old_size);
        } while (e == EINTR);
        if (e != 0 && e != EOPNOTSUPP && e != ENOSYS) {
            restore(t, at, old, false);
            return false;
        }
    }

    // 3. The new text, its length, and the sync; then the commit.
    if (!write_all_at(t.fd, now.data(), now.size(), at) || !truncate_ok(t.fd, new_size) || !fsync_ok(t.fd) ||
        !unlink_ok(t.journal)) {
        restore(t, at, old, true);
        return false;
    }
    return true;
}

bool recover_journal(const RewriteTarget& t) {
    const int jfd = open_retry(t.journal.c_str(), O_RDONLY, 0);
    if (jfd < 0) return errno == ENOENT;
    std::string j;
    const bool read_ok = read_to_end(jfd, 0, j);
    close_fd(jfd);
    if (!read_ok) return false;

    bool belongs = false;
    off_t at = 0, old_size = 0;
    size_t count = 0;
    if (j.size() >= kHeader + 8 && std::memcmp(j.data(), kMagic, sizeof kMagic) == 0) {
        count = get64(j, 8 + 4 * 8);
        const bool complete = j.size() == kHeader + count + 8 &&
                              get64(j, kHeader + count) == hash_bytes(kHashStart, j.data(), kHeader + count);
        at = static_cast<off_t>(get64(j, 8 + 2 * 8));
        old_size = static_cast<off_t>(get64(j, 8 + 3 * 8));
        belongs = complete && get64(j, 8) == static_cast<uint64_t>(t.dev) &&
                  get64(j, 16) == static_cast<uint64_t>(t.ino) && at >= 0 &&
                  old_size == at + static_cast<off_t>(count);
        if (belongs) {
            uint64_t h = 0;
            const int r = prefix_hash_of(t.fd, at, h);
            if (r < 0) return false;  // unknown: keep the journal for the next try
            belongs = r == 1 && h == get64(j, 8 + 5 * 8);
        }
    }
    // An incomplete journal was cut short before the file was touched; one for another
    // file (the name reused, the text before P changed) no longer applies. Both just go.
    if (belongs) {
        if (!write_all_at(t.fd, j.data() + kHeader, count, at) || !truncate_ok(t.fd, old_size) || !fsync_ok(t.fd))
            return false;
    }
    return unlink_ok(t.journal);
}

bool discard_journal(const RewriteTarget& t) { return unlink_ok(t.journal); }

}  // namespace ini_detail

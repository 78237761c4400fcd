// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_journal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "inifile/ini_io.h"
#include "platform/file_handle.h"
#include "platform/robust_io.h"
#include "platform/signals.h"

namespace ini_detail {

using platform::robust_fallocate;
using platform::robust_fstat;
using platform::robust_fsync;
using platform::robust_ftruncate;
using platform::robust_open;
using platform::robust_pwrite;
using platform::robust_unlink;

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

// A journal that is already gone counts as removed.
bool unlink_ok(const std::string& path) { return robust_unlink(path.c_str()) || errno == ENOENT; }
// Descriptors are closed by their handles: after a successful fsync an error in the close
// cannot undo what is on disk, and the descriptor is released either way.

// Makes the journal's directory entry durable, so a crash cannot lose the journal while
// the file is already half rewritten.
bool sync_directory(const std::string& dir) {
    const platform::FileHandle dir_handle(robust_open(dir.c_str(), O_RDONLY | O_DIRECTORY, 0));
    const int d = dir_handle.get();
    if (d < 0) return false;
    // Some file systems cannot sync a directory; their entries are durable by other means.
    const bool ok = robust_fsync(d) || errno == EINVAL;
    return ok;
}

// Bytes at the start that `now` and `old` share.
size_t common_prefix(const Spans& now, std::string_view old) {
    size_t pos = 0;
    for (std::string_view v : now) {
        const size_t n = std::min(v.size(), old.size() - pos);
        if (n > 0 && std::memcmp(v.data(), old.data() + pos, n) != 0) {
            size_t i = 0;
            while (v[i] == old[pos + i]) ++i;
            return pos + i;
        }
        pos += n;
        if (n < v.size()) return pos;
    }
    return pos;
}

// Bytes at the end that `now` and `old` share (both the same length).
size_t common_suffix(const Spans& now, std::string_view old) {
    size_t done = 0;
    for (auto it = now.rbegin(); it != now.rend(); ++it) {
        const std::string_view v = *it;
        if (v.empty()) continue;
        const char* o = old.data() + old.size() - done - v.size();
        if (std::memcmp(v.data(), o, v.size()) != 0) {
            size_t i = 0;
            while (v[v.size() - 1 - i] == o[v.size() - 1 - i]) ++i;
            return done + i;
        }
        done += v.size();
    }
    return done;
}

std::string journal_header(const RewriteTarget& t, off_t at, off_t old_size, size_t count, uint64_t prefix_hash) {
    std::string j(kMagic, sizeof kMagic);
    put64(j, static_cast<uint64_t>(t.dev));
    put64(j, static_cast<uint64_t>(t.ino));
    put64(j, static_cast<uint64_t>(at));
    put64(j, static_cast<uint64_t>(old_size));
    put64(j, count);
    put64(j, prefix_hash);
    return j;
}

// Puts the old bytes back after a failed rewrite. The journal goes only once the file
// is known to hold its old text again.
bool restore(const RewriteTarget& t, off_t at, std::string_view old, off_t old_size, bool overwritten) {
    if (overwritten && !robust_pwrite(t.fd, old.data(), old.size(), at)) return false;
    if (!robust_ftruncate(t.fd, old_size)) return false;
    if (!robust_fsync(t.fd)) return false;
    return unlink_ok(t.journal);
}

}  // namespace

size_t spans_size(const Spans& s) {
    size_t n = 0;
    for (std::string_view v : s) n += v.size();
    return n;
}


bool make_target(int fd, const std::string& host, RewriteTarget& t) {
    struct stat st;
    if (fd < 0 || host.empty() || !robust_fstat(fd, st)) return false;
    t.fd = fd;
    t.host = host;
    t.dev = st.st_dev;
    t.ino = st.st_ino;
    t.journal = host + "-journal";
    const size_t slash = host.rfind('/');
    t.directory = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
    return true;
}

bool rewrite_from(const RewriteTarget& t, off_t at, std::string_view old, const Spans& now, off_t file_size,
                  const Hasher& prefix, bool* no_journal) {
    const size_t new_len = spans_size(now);
    const off_t old_size = file_size;
    const off_t new_size = file_size - static_cast<off_t>(old.size()) + static_cast<off_t>(new_len);

    // The stretch that changes: [from, old_to) of the old text becomes [from, new_to).
    const size_t from = common_prefix(now, old);
    size_t old_to = old.size(), new_to = new_len;
    if (new_len == old.size()) {
        if (from == new_len) return true;  // the same text: nothing to write
        const size_t same = common_suffix(now, old);
        old_to = new_to = new_len - same;
    }
    const std::string_view replaced = old.substr(from, old_to - from);
    const off_t change_at = at + static_cast<off_t>(from);
    Hasher before = prefix;
    before.update(old.data(), from);

    // 1. The journal, durable before anything of the file changes.
    const std::string header = journal_header(t, change_at, old_size, replaced.size(), before.value());
    Hasher check;
    check.update(header.data(), header.size());
    check.update(replaced.data(), replaced.size());
    std::string trailer;
    put64(trailer, check.value());
    // The journal holds the file's old bytes: it is made private, then given the file's own
    // read and write bits, so that whoever may read the file (and needs the journal to read
    // it while a rewrite is cut short) may read it, and nobody else. Its owner keeps the
    // right to write it: Windows deletes no read-only file, and a journal that cannot be
    // deleted stops every later open.
    platform::FileHandle journal(robust_open(t.journal.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    const int jfd = journal.get();
    if (jfd < 0) {
        if (no_journal != nullptr) *no_journal = true;
        return false;
    }
    struct stat file_st;
    bool ok = platform::robust_fstat(t.fd, file_st) && platform::robust_fchmod(jfd, (file_st.st_mode & 0666) | 0200);
    ok = ok && robust_pwrite(jfd, header.data(), header.size(), 0) &&
              robust_pwrite(jfd, replaced.data(), replaced.size(), static_cast<off_t>(header.size())) &&
              robust_pwrite(jfd, trailer.data(), trailer.size(), static_cast<off_t>(header.size() + replaced.size())) &&
              robust_fsync(jfd);
    journal.reset();
    if (ok) ok = sync_directory(t.directory);
    if (!ok) {
        const int e = errno;
        unlink_ok(t.journal);  // the file is untouched; a journal left behind is harmless
        errno = e;
        return false;
    }

    // 2. Room for a longer text, so a full disk shows before an old byte is overwritten.
    //    The journal already holds the old length, so a crash after this still shrinks back.
    if (new_size > old_size) {
        const int e = robust_fallocate(t.fd, old_size, new_size - old_size);
        if (e != 0 && e != EOPNOTSUPP && e != ENOSYS) {
            restore(t, change_at, replaced, old_size, false);
            errno = e;  // what the save failed of: the disk is full, say
            return false;
        }
    }

    // 3. The new bytes, the new length, and the sync; then the commit.
    ok = true;
    size_t pos = 0;
    for (std::string_view v : now) {
        const size_t lo = std::max(pos, from), hi = std::min(pos + v.size(), new_to);
        if (ok && lo < hi) ok = robust_pwrite(t.fd, v.data() + (lo - pos), hi - lo, at + static_cast<off_t>(lo));
        pos += v.size();
    }
    if (!ok || (new_size != old_size && !robust_ftruncate(t.fd, new_size)) || !robust_fsync(t.fd) ||
        !unlink_ok(t.journal)) {
        const int e = errno;
        restore(t, change_at, replaced, old_size, true);
        errno = e;
        return false;
    }
    return true;
}

namespace {

struct JournalImage {
    std::string bytes;
    off_t at = 0, old_size = 0;
    size_t count = 0;
    bool found = false;    // a journal file is there
    bool belongs = false;  // complete, and written for this file as it is now
};

// Reads the journal and decides whether it applies; false when that cannot be known.
bool read_journal(const RewriteTarget& t, JournalImage& ji) {
    platform::FileHandle journal(robust_open(t.journal.c_str(), O_RDONLY, 0));
    const int jfd = journal.get();
    if (jfd < 0) return errno == ENOENT;
    ji.found = true;
    std::string& j = ji.bytes;
    const bool read_ok = read_to_end(jfd, 0, j);
    journal.reset();
    if (!read_ok) return false;

    if (j.size() >= kHeader + 8 && std::memcmp(j.data(), kMagic, sizeof kMagic) == 0) {
        ji.count = get64(j, 8 + 4 * 8);
        bool complete = ji.count == j.size() - kHeader - 8;
        if (complete) {
            Hasher check;
            check.update(j.data(), kHeader + ji.count);
            complete = get64(j, kHeader + ji.count) == check.value();
        }
        ji.at = static_cast<off_t>(get64(j, 8 + 2 * 8));
        ji.old_size = static_cast<off_t>(get64(j, 8 + 3 * 8));
        ji.belongs = complete && get64(j, 8) == static_cast<uint64_t>(t.dev) &&
                     get64(j, 16) == static_cast<uint64_t>(t.ino) && ji.at >= 0 &&
                     ji.old_size >= ji.at + static_cast<off_t>(ji.count);
        if (ji.belongs) {
            Hasher h;
            const int r = hash_prefix(t.fd, ji.at, h);
            if (r < 0) return false;  // unknown: keep the journal for the next try
            ji.belongs = r == 1 && h.value() == get64(j, 8 + 5 * 8);
        }
    }
    return true;
}

}  // namespace

bool recover_journal(const RewriteTarget& t) {
    JournalImage ji;
    if (!read_journal(t, ji)) return false;
    if (!ji.found) return true;
    // An incomplete journal was cut short before the file was touched; one for another
    // file (the name reused, the text before P changed) no longer applies. Both just go.
    if (ji.belongs) {
        const platform::EndSignalsHeld hold;  // a roll-back is never cut short by them
        if (!robust_pwrite(t.fd, ji.bytes.data() + kHeader, ji.count, ji.at) || !robust_ftruncate(t.fd, ji.old_size) ||
            !robust_fsync(t.fd))
            return false;
    }
    return unlink_ok(t.journal);
}

bool text_before_journal(const RewriteTarget& t, std::string& text) {
    JournalImage ji;
    text.clear();
    if (!read_journal(t, ji) || !read_to_end(t.fd, 0, text)) return false;
    if (!ji.belongs) return true;
    // As the roll-back would leave it: the old bytes at their place, the old length.
    const size_t at = static_cast<size_t>(ji.at), old_size = static_cast<size_t>(ji.old_size);
    if (text.size() < at + ji.count) text.resize(at + ji.count, '\0');
    text.replace(at, ji.count, ji.bytes, kHeader, ji.count);
    text.resize(old_size, '\0');
    return true;
}

bool journal_exists(const RewriteTarget& t) {
    struct stat st;
    return platform::robust_stat(t.journal.c_str(), st);
}

bool discard_journal(const RewriteTarget& t) { return unlink_ok(t.journal); }

}  // namespace ini_detail

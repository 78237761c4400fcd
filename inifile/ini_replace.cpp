// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_replace.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "inifile/ini_io.h"
#include "platform/file_handle.h"
#include "platform/host_names.h"
#include "platform/os.h"
#include "platform/robust_io.h"
#include "platform/signals.h"

namespace ini_detail {

using platform::os;
using platform::robust_fchmod;
using platform::robust_fchown;
using platform::robust_fstat;
using platform::robust_fsync;
using platform::robust_open;
using platform::robust_pread;
using platform::robust_rename;
using platform::robust_unlink;
using platform::robust_write;

namespace {

constexpr size_t kCopyBlock = 64 * 1024;

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a name finally stands for: a symbolic link's target, so the link stays a link.
std::string resolved(const std::string& host) {
    char buf[PATH_MAX];
    if (os().realpath(host.c_str(), buf) == nullptr) return {};
    return buf;
}

bool write_all(int fd, const char* p, size_t n) {
    return n == 0 || robust_write(fd, p, n) == static_cast<ssize_t>(n);
}

// Copies [from, to) of `src` to the current position of `dst`.
bool copy_range(int src, off_t from, off_t to, int dst, char* buf) {
    while (from < to) {
        const size_t want = static_cast<size_t>(std::min<off_t>(to - from, static_cast<off_t>(kCopyBlock)));
        const ssize_t got = robust_pread(src, buf, want, from);
        if (got <= 0) {
            if (got == 0) errno = EIO;  // the file shrank under the lock: nothing is trusted
            return false;
        }
        if (!write_all(dst, buf, static_cast<size_t>(got))) return false;
        from += got;
    }
    return true;
}

bool same_text(std::string_view old, const Spans& now) {
    if (spans_size(now) != old.size()) return false;
    size_t pos = 0;
    for (std::string_view v : now) {
        if (std::memcmp(v.data(), old.data() + pos, v.size()) != 0) return false;
        pos += v.size();
    }
    return true;
}

// Gives the new file what readers and the sysop rely on in the old one. False with
// `cannot` set when this user cannot give it (the new file would change the file's owner).
bool take_identity(int fd, const struct stat& old, bool& cannot) {
    struct stat st;
    if (!robust_fstat(fd, st)) return false;
    if ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) && !robust_fchown(fd, old.st_uid, old.st_gid)) {
        cannot = errno == EPERM || errno == EACCES;
        return false;
    }
    // After the owner: a change of owner clears the set-id bits.
    return robust_fchmod(fd, old.st_mode & 07777);
}

enum class Outcome { done, failed, use_in_place, blocked };

bool refused(int e) { return e == EACCES || e == EPERM || e == EROFS; }

Outcome replace_by_rename(const RewriteTarget& t, off_t at, std::string_view old, const Spans& now, off_t file_size,
                          platform::FileHandle* keep, ReplaceBlock& block) {
    struct stat st;
    if (!robust_fstat(t.fd, st)) return Outcome::failed;
    if (st.st_nlink != 1) return Outcome::use_in_place;  // the other names would keep the old text
    // Where the BBS's open handles would make the rename fail, the journal keeps the promise.
    if (!platform::rename_replaces_open_files()) return Outcome::use_in_place;
    const std::string real = resolved(t.host);
    if (real.empty()) return Outcome::use_in_place;
    const std::string tmp = new_file_name(real);

    // One left by a save that was cut short goes first; O_EXCL then never follows a link
    // someone put there.
    // A directory that takes no new file takes no journal either: an in-place rewrite
    // without one could be left half done, so nothing is written.
    if (!robust_unlink(tmp.c_str()) && errno != ENOENT) {
        const int e = errno;
        struct stat there;
        if (os().lstat(tmp.c_str(), &there) == 0 && S_ISDIR(there.st_mode)) {
            block = {ReplaceBlock::Why::new_name_taken, tmp + " (a directory)"};
        } else if (refused(e)) {
            block = {ReplaceBlock::Why::no_new_file, {}};
        } else {
            block = {ReplaceBlock::Why::new_name_taken, tmp};
        }
        errno = e;
        return Outcome::blocked;
    }
    platform::FileHandle file(robust_open(tmp.c_str(), (keep != nullptr ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL, 0600));
    const int fd = file.get();
    if (fd < 0) {
        if (!refused(errno)) return Outcome::failed;
        block = {ReplaceBlock::Why::no_new_file, {}};
        return Outcome::blocked;
    }

    bool cannot = false;
    // Locked before it takes the name, as the old file is: a save of another process that
    // finds it there waits for this one.
    bool ok = (keep == nullptr || platform::robust_flock(fd, LOCK_EX | LOCK_NB)) && take_identity(fd, st, cannot);
    if (ok) {
        const std::unique_ptr<char[]> buf = std::make_unique<char[]>(kCopyBlock);
        ok = copy_range(t.fd, 0, at, fd, buf.get());
        for (std::string_view v : now)
            if (ok) ok = write_all(fd, v.data(), v.size());
        if (ok) ok = copy_range(t.fd, at + static_cast<off_t>(old.size()), file_size, fd, buf.get());
        if (ok) ok = robust_fsync(fd);
    }
    int e = ok ? 0 : errno;
    if (keep == nullptr) file.reset();  // after a good fsync an error in the close changes nothing on disk
    if (ok && !robust_rename(tmp.c_str(), real.c_str())) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        robust_unlink(tmp.c_str());
        errno = e;
        return cannot ? Outcome::use_in_place : Outcome::failed;
    }
    // The name now holds the new text for every reader. A directory that cannot be synced
    // leaves only the power-loss case open, and that keeps the old text or the new one.
    const platform::FileHandle dir(robust_open(directory_of(real).c_str(), O_RDONLY | O_DIRECTORY, 0));
    if (dir) robust_fsync(dir.get());
    if (keep != nullptr) *keep = std::move(file);
    return Outcome::done;
}

}  // namespace

std::string new_file_name(const std::string& host) { return host + "-new"; }

bool still_named(int fd, const std::string& host) {
    struct stat a, b;
    if (!robust_fstat(fd, a) || os().stat(host.c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool replace_text(const RewriteTarget& t, off_t at, std::string_view old, const Spans& now, off_t file_size,
                  const Hasher& prefix, SaveMethod* method, platform::FileHandle* keep, ReplaceBlock* block) {
    if (method != nullptr) *method = SaveMethod::none;
    ReplaceBlock why;
    if (block != nullptr) *block = {};
    if (same_text(old, now)) return true;
    // Also when the section is appended at an open: nothing ends the program halfway.
    const platform::EndSignalsHeld hold;
    switch (replace_by_rename(t, at, old, now, file_size, keep, why)) {
        case Outcome::done:
            if (method != nullptr) *method = SaveMethod::rename;
            return true;
        case Outcome::failed:
            return false;
        case Outcome::blocked:
            if (block != nullptr) *block = why;
            return false;
        case Outcome::use_in_place:
            break;
    }
    if (method != nullptr) *method = SaveMethod::in_place;
    const off_t old_end = at + static_cast<off_t>(old.size());
    bool ok;
    if (spans_size(now) == old.size() || old_end == file_size) {
        ok = rewrite_from(t, at, old, now, file_size, prefix);
    } else {
        // A length that changes moves everything after it: the rewrite runs to the end.
        std::string whole(old);
        if (!read_to_end(t.fd, old_end, whole) || whole.size() != static_cast<size_t>(file_size - at)) return false;
        Spans longer = now;
        longer.push_back(std::string_view(whole).substr(old.size()));
        ok = rewrite_from(t, at, whole, longer, file_size, prefix);
    }
    // The journal could not be made beside the file: nothing of it was touched.
    struct stat journal;
    if (!ok && block != nullptr && refused(errno) && os().lstat(t.journal.c_str(), &journal) != 0) {
        *block = {ReplaceBlock::Why::no_new_file, {}};
        errno = EACCES;
    }
    return ok;
}

}  // namespace ini_detail

// SPDX-License-Identifier: Apache-2.0
#include "inifile/ini_replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "inifile/ini_io.h"
#include "platform/file_handle.h"
#include "platform/host_names.h"
#include "platform/robust_io.h"
#include "platform/signals.h"

namespace ini_detail {

using platform::robust_fchmod;
using platform::robust_fchown;
using platform::robust_fgetxattr;
using platform::robust_flistxattr;
using platform::robust_fremovexattr;
using platform::robust_fsetxattr;
using platform::robust_fstat;
using platform::robust_fsync;
using platform::robust_lstat;
using platform::robust_open;
using platform::robust_pread;
using platform::robust_rename;
using platform::robust_unlink;
using platform::robust_write;

namespace {

constexpr size_t kCopyBlock = 64 * 1024;
// The longest list of attribute names and the longest value Linux keeps (XATTR_LIST_MAX,
// XATTR_SIZE_MAX).
constexpr size_t kAttrMax = 64 * 1024;

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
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

bool unsupported(int e) { return e == ENOTSUP || e == EOPNOTSUPP; }

// The attribute names of a file, as flistxattr lists them (each ended by a NUL); empty where
// the file system keeps none.
bool attribute_names(int fd, std::string& list) {
    list.clear();
    const ssize_t need = robust_flistxattr(fd, nullptr, 0);
    if (need <= 0) return need == 0 || unsupported(errno);
    list.resize(kAttrMax);
    const ssize_t n = robust_flistxattr(fd, list.data(), list.size());
    if (n < 0) return false;
    list.resize(static_cast<size_t>(n));
    return true;
}

std::vector<std::string_view> split_names(std::string_view list) {
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const size_t end = std::min(list.find('\0'), list.size());
        if (end > 0) names.push_back(list.substr(0, end));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return names;
}

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// What the new file may come with that the old one lacks, and must then lose: an access ACL
// inherited from the directory's default ACL, user attributes. (A security label the system
// gives every new file is the system's.)
bool removed_when_old_lacks(std::string_view name) {
    return name == "system.posix_acl_access" || name.substr(0, 5) == "user.";
}

// Gives the new file every extended attribute of the old one, so the access ACL (whose mask
// the mode copied before already holds in its group bits), user attributes and security
// labels stay. False when one could not be read or given: the caller then rewrites in place,
// which keeps them all.
bool give_attributes(int old_fd, int new_fd) {
    std::string old_list, new_list;
    if (!attribute_names(old_fd, old_list) || !attribute_names(new_fd, new_list)) return false;
    if (old_list.empty() && new_list.empty()) return true;
    const std::vector<std::string_view> old_names = split_names(old_list), new_names = split_names(new_list);
    std::string value(kAttrMax, '\0'), there;
    for (std::string_view view : old_names) {
        const std::string name(view);
        const ssize_t n = robust_fgetxattr(old_fd, name.c_str(), value.data(), value.size());
        if (n < 0) {
            if (errno == ENODATA) continue;  // removed since it was listed
            return false;
        }
        if (listed(new_names, view)) {
            // Already so (a label the system gave the new file): nothing to ask for.
            there.resize(kAttrMax);
            const ssize_t m = robust_fgetxattr(new_fd, name.c_str(), there.data(), there.size());
            if (m == n && std::memcmp(there.data(), value.data(), static_cast<size_t>(n)) == 0) continue;
        }
        if (!robust_fsetxattr(new_fd, name.c_str(), value.data(), static_cast<size_t>(n))) return false;
    }
    for (std::string_view view : new_names) {
        if (listed(old_names, view) || !removed_when_old_lacks(view)) continue;
        if (!robust_fremovexattr(new_fd, std::string(view).c_str()) && errno != ENODATA) return false;
    }
    return true;
}

enum class Outcome { done, failed, use_in_place, blocked };

bool refused(int e) { return e == EACCES || e == EPERM || e == EROFS; }

Outcome replace_by_rename(const Replacement& r, IniWriteBlock& block) {
    const RewriteTarget& t = r.target;
    struct stat st;
    if (!robust_fstat(t.fd, st)) return Outcome::failed;
    if (st.st_nlink != 1) return Outcome::use_in_place;  // the other names would keep the old text
    // Where the BBS's open handles would make the rename fail, the journal keeps the promise.
    if (!platform::rename_replaces_open_files()) return Outcome::use_in_place;
    // The file a name finally stands for: a symbolic link's target, so the link stays a link.
    const std::string real = platform::robust_realpath(t.host.c_str());
    if (real.empty()) return Outcome::use_in_place;
    const std::string tmp = new_file_name(real);

    // One left by a save that was cut short goes first; O_EXCL then never follows a link
    // someone put there.
    // A directory that takes no new file takes no journal either: an in-place rewrite
    // without one could be left half done, so nothing is written.
    if (!robust_unlink(tmp.c_str()) && errno != ENOENT) {
        const int e = errno;
        struct stat there;
        if (robust_lstat(tmp.c_str(), there) && S_ISDIR(there.st_mode)) {
            block = {IniWriteBlock::Why::new_name_taken, tmp + " (a directory)"};
        } else if (refused(e)) {
            block = {IniWriteBlock::Why::no_new_file, {}};
        } else {
            block = {IniWriteBlock::Why::new_name_taken, tmp};
        }
        errno = e;
        return Outcome::blocked;
    }
    platform::FileHandle file(robust_open(tmp.c_str(), (r.keep != nullptr ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL, 0600));
    const int fd = file.get();
    if (fd < 0) {
        if (!refused(errno)) return Outcome::failed;
        block = {IniWriteBlock::Why::no_new_file, {}};
        return Outcome::blocked;
    }

    bool cannot = false;
    // Locked before it takes the name, as the old file is: a save of another process that
    // finds it there waits for this one.
    bool ok = (r.keep == nullptr || platform::robust_flock(fd, LOCK_EX | LOCK_NB)) && take_identity(fd, st, cannot);
    if (ok) {
        const std::unique_ptr<char[]> buf = std::make_unique<char[]>(kCopyBlock);
        ok = copy_range(t.fd, 0, r.at, fd, buf.get());
        for (std::string_view v : r.now)
            if (ok) ok = write_all(fd, v.data(), v.size());
        if (ok) ok = copy_range(t.fd, r.at + static_cast<off_t>(r.old.size()), r.file_size, fd, buf.get());
    }
    // After the text: writing a file takes away a capability attribute it has.
    if (ok && !give_attributes(t.fd, fd)) {
        ok = false;
        cannot = true;
    }
    if (ok) ok = robust_fsync(fd);
    int e = ok ? 0 : errno;
    if (r.keep == nullptr) file.reset();  // after a good fsync an error in the close changes nothing on disk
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
    if (r.keep != nullptr) *r.keep = std::move(file);
    return Outcome::done;
}

// The rewrite in place behind the journal.
bool replace_in_place(const Replacement& r, bool& no_journal) {
    const off_t old_end = r.at + static_cast<off_t>(r.old.size());
    if (spans_size(r.now) == r.old.size() || old_end == r.file_size)
        return rewrite_from(r.target, r.at, r.old, r.now, r.file_size, r.prefix, &no_journal);
    // A length that changes moves everything after it: the rewrite runs to the end.
    std::string whole(r.old);
    if (!read_to_end(r.target.fd, old_end, whole)) return false;
    if (whole.size() != static_cast<size_t>(r.file_size - r.at)) {
        errno = EIO;  // the file changed its length under the lock
        return false;
    }
    Spans longer = r.now;
    longer.push_back(std::string_view(whole).substr(r.old.size()));
    return rewrite_from(r.target, r.at, whole, longer, r.file_size, r.prefix, &no_journal);
}

}  // namespace

std::string new_file_name(const std::string& host) { return host + "-new"; }

Replaced replace_text(const Replacement& r) {
    Replaced out;
    if (same_text(r.old, r.now)) {
        out.ok = true;
        return out;
    }
    // Also when the section is appended at an open: nothing ends the program halfway.
    const platform::EndSignalsHeld hold;
    switch (replace_by_rename(r, out.block)) {
        case Outcome::done:
            out.ok = true;
            out.method = IniSaveMethod::rename;
            return out;
        case Outcome::failed:
        case Outcome::blocked:
            out.error = errno;
            return out;
        case Outcome::use_in_place:
            break;
    }
    out.method = IniSaveMethod::in_place;
    bool no_journal = false;
    out.ok = replace_in_place(r, no_journal);
    if (out.ok) return out;
    out.error = errno;
    // The journal could not be made beside the file: nothing of it was touched.
    if (no_journal && refused(out.error)) {
        out.block = {IniWriteBlock::Why::no_new_file, {}};
        out.error = EACCES;
    }
    return out;
}

}  // namespace ini_detail

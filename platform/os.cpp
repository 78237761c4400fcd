// SPDX-License-Identifier: Apache-2.0
#include "platform/os.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

// Clears bits 25 and 26, which are this program's own sharing flags and not Linux open flags,
// before the kernel sees them. O_CLOEXEC is added to each open, so a program started by exec does
// not inherit the descriptor.
int real_open(const char* path, int flags, mode_t mode) {
    return ::open(path, (flags & ~kOpenDenyAll) | O_CLOEXEC, mode);
}
int real_fallocate(int fd, off_t off, off_t len) { return ::posix_fallocate(fd, off, len); }
int real_stat(const char* path, struct stat* st) { return ::stat(path, st); }
int real_fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int real_lstat(const char* path, struct stat* st) { return ::lstat(path, st); }

// The entries are matched by position to the fields of OsCalls; two of the same signature, such as
// unlink and chdir, would compile even if exchanged.
const OsCalls kReal = {
    real_open,     ::close,      ::read,      ::write,        ::pread,   ::pwrite,   ::lseek,
    ::flock,       ::ftruncate,  ::fsync,     real_fallocate, real_fstat, real_stat, real_lstat,
    ::access,      ::unlink,     ::rename,    ::chdir,        ::getcwd,  ::realpath, ::opendir,
    ::readdir,     ::closedir,   ::fchmod,    ::fchown,       ::flistxattr, ::fgetxattr, ::fsetxattr,
    ::fremovexattr,
};

// A copy, so that changing its entries leaves kReal intact for reset_os().
OsCalls current = kReal;

}  // namespace

OsCalls& os() { return current; }
const OsCalls& real_os() { return kReal; }
void reset_os() { current = kReal; }

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "platform/error_text.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/robust_io.h"

namespace platform {

std::string error_text(int error) {
    // What a sharing violation comes back as (on Windows): the file is in use, not refused.
    if (error == EBUSY) return "another program is using it";
    std::string s = std::strerror(error);
    if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

namespace {

// Errors that do not say why an open of a file that is there failed: access denied (this
// user's rights, or a holder the call could not tell apart from them), a create "exists", a
// save that kept finding the name replaced "try again", and "no such file" is old news for a
// file that is there now. What is wrong has to be found out.
bool says_nothing_of_the_cause(int error) {
    return error == 0 || error == EACCES || error == EPERM || error == EEXIST || error == EAGAIN || error == ENOENT;
}

}  // namespace

std::string describe_open_failure(std::string_view dos_name, bool for_writing, int error) {
    const std::string host = host_path(dos_name);
    if (host.empty()) return "no drive mapping covers it";
    struct stat st;
    if (!robust_lstat(host.c_str(), st)) return error_text(error);
    if (S_ISLNK(st.st_mode) && !robust_stat(host.c_str(), st)) return "it is a symbolic link to a missing file";
    if (S_ISDIR(st.st_mode)) return "it is a directory";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (!says_nothing_of_the_cause(error)) return error_text(error);
    // A regular file: opened again without the lock, the system says what it thinks.
    const FileHandle file(robust_open(host.c_str(), (for_writing ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY, 0));
    if (!file) return error_text(errno);
    // It opens, so it was the lock that was refused for longer than the retries last.
    return "another program is using it";
}

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
// Windows: a program is a file with one of the extensions the system starts (PATHEXT's
// usual ones), found by its path or along PATH.
#include "platform/programs.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/os.h"

namespace platform {

namespace {

// Tries the path as given, then with each extension in turn, and returns the first regular file
// whose last component has a dot, or an empty string.
std::string with_extension(const std::string& path) {
    for (const char* ext : {"", ".exe", ".com", ".bat", ".cmd"}) {
        const std::string p = path + ext;
        struct stat st;
        if (os().stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // A dot in a directory doesn't count: for "C:\a.b\tool" the last dot precedes the last
            // separator, so a bare "tool" is passed over and "tool.exe" is tried next.
            const size_t dot = p.find_last_of('.');
            const size_t sep = p.find_last_of("\\/");
            if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) return p;
        }
    }
    return {};
}

}  // namespace

std::string find_program(const std::string& name) {
    if (name.empty()) return {};
    // A separator or colon makes the name a path, so PATH is not searched for it.
    if (name.find_first_of("\\/:") != std::string::npos) {
        const std::string path = absolute_host_path(name) ? name : lexical_absolute(name);
        return path.empty() ? std::string() : with_extension(path);
    }
    const char* env = std::getenv("PATH");
    const std::string list = env != nullptr ? env : "";
    size_t at = 0;
    while (at <= list.size()) {
        // With no separator left, end is the list's size, so at becomes size + 1 and the loop
        // stops.
        const size_t end = std::min(list.find(path_list_separator(), at), list.size());
        const std::string dir = list.substr(at, end - at);
        // Empty and relative entries are skipped.
        if (!dir.empty() && absolute_host_path(dir)) {
            const char last = dir.back();
            if (std::string found = with_extension(dir + (last == '\\' || last == '/' ? "" : "\\") + name); !found.empty())
                return found;
        }
        at = end + 1;
    }
    return {};
}

}  // namespace platform

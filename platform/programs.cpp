// SPDX-License-Identifier: Apache-2.0
#include "platform/programs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/os.h"

namespace platform {

namespace {

bool executable_file(const std::string& path) {
    struct stat st;
    return os().stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && os().access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string find_program(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) {
        const std::string path = lexical_absolute(name);
        return !path.empty() && executable_file(path) ? path : std::string();
    }
    const char* env = std::getenv("PATH");
    const std::string list = env != nullptr ? env : "";
    size_t at = 0;
    while (at <= list.size()) {
        const size_t end = std::min(list.find(path_list_separator(), at), list.size());
        const std::string dir = list.substr(at, end - at);
        // An empty entry is the current directory for a shell; a logon command should not
        // depend on where it is started, so it is passed over.
        if (!dir.empty() && dir[0] == '/') {
            const std::string path = dir + (dir.back() == '/' ? "" : "/") + name;
            if (executable_file(path)) return path;
        }
        at = end + 1;
    }
    return {};
}

}  // namespace platform

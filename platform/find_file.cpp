// SPDX-License-Identifier: Apache-2.0
#include "platform/find_file.h"

#include <unistd.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdlib>

#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/robust_io.h"

namespace platform {

bool regular_file_exists(std::string_view dos_name) {
    const std::string host = host_path(dos_name);
    struct stat st;
    return !host.empty() && robust_stat(host.c_str(), st) && S_ISREG(st.st_mode);
}

bool directory_exists(std::string_view dos_name) {
    const std::string host = host_path(dos_name);
    struct stat st;
    return !host.empty() && robust_stat(host.c_str(), st) && S_ISDIR(st.st_mode);
}

bool can_enter_directory(std::string_view dos_name) {
    // Without knowing where we are we could not come back, and every later relative name
    // (WWIV.INI, HEADER.TXT) would then be looked up in the wrong place.
    const std::string here = current_dir_dos();
    if (here.empty()) return false;
    const bool ok = change_dir(dos_name);
    change_dir(here);
    return ok;
}

bool directory_writable(std::string_view dos_name) {
    return directory_exists(dos_name) && robust_access(host_path(dos_name).c_str(), W_OK | X_OK);
}

std::optional<std::string> find_on_path(const char* name) {
    if (regular_file_exists(name)) return std::string(name);
    const char* env = std::getenv("PATH");
    if (env == nullptr) return std::nullopt;
    // PATH names system directories with thousands of entries: a file there is looked for
    // under its name as given, in upper case and in lower case, never by listing them.
    std::string upper = name, lower = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string path = env;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(path_list_separator(), start);
        if (end == std::string::npos) end = path.size();
        std::string dir = host_path(path.substr(start, end - start));
        if (!dir.empty()) {
            if (dir.back() != '/') dir += '/';
            for (const std::string& n : {std::string(name), upper, lower}) {
                const std::string candidate = dir + n;
                struct stat st;
                if (robust_stat(candidate.c_str(), st) && S_ISREG(st.st_mode)) return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "platform/host_names.h"

#include <cctype>

namespace platform {

char path_list_separator() { return ';'; }

std::string native_drive_root(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z') return {};
    return std::string(1, up) + ":";
}

std::string generic_host_path(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

bool absolute_host_path(const std::string& path) {
    const std::string p = generic_host_path(path);
    if (p.size() >= 2 && p[0] == '/' && p[1] == '/') return true;
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/';
}

}  // namespace platform

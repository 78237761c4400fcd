// SPDX-License-Identifier: Apache-2.0
#include "platform/host_names.h"

#include <cstdlib>

namespace platform {

// Fixed answers for a host without drives of its own: path conversions return their argument
// unchanged, and only the home directory is looked up at run time.
char path_list_separator() { return ':'; }

std::string native_drive_root(char) { return {}; }

bool native_drive_exists(char) { return false; }

std::string generic_host_path(std::string path) { return path; }

bool absolute_host_path(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string short_dos_path(const std::string& dos_path) { return dos_path; }

bool rename_replaces_open_files() { return true; }

bool drives_are_the_systems() { return false; }

CommandStart native_command_start() { return CommandStart::bash; }

std::string short_host_path(const std::string& host_path) { return host_path; }

bool names_in_dos_code_page() { return false; }

std::string upper_case_name(std::string_view name) {
    std::string out(name);
    // The plain range test ignores the locale: 'a' (97) becomes 'A' (65), while UTF-8 bytes from
    // 0x80 up fall outside it and stay intact.
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string home_directory() {
    const char* home = std::getenv("HOME");
    // A std::string must not be built from null, so an unset HOME becomes "", the same as an empty
    // one.
    return home != nullptr ? home : "";
}

}  // namespace platform

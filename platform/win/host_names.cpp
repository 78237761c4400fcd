// SPDX-License-Identifier: Apache-2.0
#include "platform/host_names.h"

#include <cstdlib>

#include <windows.h>

#include <cctype>

#include "platform/dos_path.h"

namespace platform {

// Gives the Windows answers on drives, path spelling and letter case, with names held as bytes in
// the OEM code page and widened only for system calls. The absolute-path test first brings a path
// to its forward-slash form, so both spellings pass through one check. Short names come from one
// helper that reports failure as an empty string, which its callers turn back into the long path.
// No state is kept between calls.
char path_list_separator() { return ';'; }

std::string native_drive_root(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z') return {};
    // No separator follows the colon: 'c' gives "C:".
    return std::string(1, up) + ":";
}

bool native_drive_exists(char letter) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (up < 'A' || up > 'Z') return false;
    // Bit 0 of the mask is A, so 'C' tests bit 2. The range check above keeps the shift within 0
    // to 25.
    return (GetLogicalDrives() >> (up - 'A') & 1u) != 0;
}

std::string generic_host_path(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    // A drive is the same in either letter case: "o:" is "O:".
    if (path.size() >= 2 && path[1] == ':' && path[0] >= 'a' && path[0] <= 'z') path[0] = static_cast<char>(path[0] - 'a' + 'A');
    return path;
}

bool absolute_host_path(const std::string& path) {
    const std::string p = generic_host_path(path);
    // A network path such as \\server\share arrives here as //server/share and counts as absolute.
    if (p.size() >= 2 && p[0] == '/' && p[1] == '/') return true;
    // The slash is required because "C:name" is relative to the current directory of drive C.
    return p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' && p[2] == '/';
}

namespace {

// GetShortPathNameW on a name in the OEM code page; "" when it has no short form.
std::string short_name_of(const std::string& path) {
    const int n = MultiByteToWideChar(CP_OEMCP, 0, path.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, path.c_str(), -1, wide.data(), n);
    const DWORD need = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (need == 0) return {};
    std::wstring out(need, L'\0');
    const DWORD got = GetShortPathNameW(wide.c_str(), out.data(), need);
    // On success the count leaves out the terminator that `need` included, so a value of `need` or
    // more means the name outgrew the buffer between the two calls.
    if (got == 0 || got >= need) return {};
    out.resize(got);
    const int len = WideCharToMultiByte(CP_OEMCP, 0, out.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (len <= 1) return {};
    std::string result(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(CP_OEMCP, 0, out.c_str(), -1, result.data(), len, nullptr, nullptr);
    result.resize(static_cast<size_t>(len - 1));
    return result;
}

}  // namespace

std::string short_dos_path(const std::string& dos_path) {
    // Only a path with a drive letter for which drive_root() gives nothing is looked up; others
    // come back unchanged.
    if (!has_drive_letter(dos_path) || !drive_root(dos_path[0]).empty()) return dos_path;
    const std::string s = short_name_of(dos_path);
    return s.empty() ? dos_path : s;
}

std::string short_host_path(const std::string& host_path) {
    std::string path = host_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    const std::string s = short_name_of(path);
    // Even without a short form the result has backslashes.
    return s.empty() ? path : s;
}

bool rename_replaces_open_files() { return false; }

bool drives_are_the_systems() { return true; }

CommandStart native_command_start() { return CommandStart::create_process; }

bool names_in_dos_code_page() { return true; }

std::string upper_case_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const char c = name[at];
        if (static_cast<unsigned char>(c) < 0x80) {
            out += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            ++at;
            continue;
        }
        // One character of the code page (two bytes after a lead byte of a double-byte one),
        // through its wide form: its capital, where the code page holds that; else as it was.
        const size_t size = at + 1 < name.size() && IsDBCSLeadByteEx(CP_OEMCP, static_cast<BYTE>(c)) ? 2 : 1;
        const std::string_view letter = name.substr(at, size);
        at += size;
        wchar_t wide[2], capital[2];
        char bytes[8];
        BOOL lacking = FALSE;
        const int n = MultiByteToWideChar(CP_OEMCP, MB_ERR_INVALID_CHARS, letter.data(), static_cast<int>(size), wide, 2);
        // Bytes that do not decode to exactly one wide character skip the mapping and are copied
        // as they were. In code page 437, 0x84 (ä) becomes 0x8E (Ä), but 0xA0 (á) stays, since
        // that page has no Á.
        const int k = n == 1 ? LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide, 1, capital, 2, nullptr, nullptr, 0) : 0;
        const int got = k == 1 && capital[0] != wide[0]
                            ? WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, capital, 1, bytes, sizeof bytes, nullptr, &lacking)
                            : 0;
        if (got > 0 && !lacking)
            out.append(bytes, static_cast<size_t>(got));
        else
            out.append(letter);
    }
    return out;
}

std::string home_directory() {
    const char* home = std::getenv("USERPROFILE");
    // An unset variable gives a null pointer, which must not reach the std::string constructor.
    return home != nullptr ? home : "";
}

}  // namespace platform

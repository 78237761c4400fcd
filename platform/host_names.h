// SPDX-License-Identifier: Apache-2.0
// What differs between the host systems in how they name files.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The character between the directories of PATH: ':' on Linux, ';' on Windows.
char path_list_separator();

// The root of a drive as the host names it when no mapping covers the drive: "" on Linux,
// which has no drives (the name then resolves to nothing), "C:" on Windows, whose drives
// are its own.
std::string native_drive_root(char letter);

// Whether the system itself has the drive (a disk, a network drive, a substituted
// directory): never on Linux, which has no drives; on Windows, whether it is there now.
bool native_drive_exists(char letter);

// A host path with '/' between its components, as the DOS name layer compares them: the
// path itself on Linux; on Windows, whose separator is also '\\', with those turned and the
// drive letter in capitals.
std::string generic_host_path(std::string path);

// A host path that does not depend on the current directory: "/..." on Linux; "C:\\...",
// "C:/..." or a network path on Windows.
bool absolute_host_path(const std::string& path);

// The DOS path a DOS program can be started by, for an existing file: on Windows its short
// (8.3) form, unless a drive mapping names the drive, which then stands for another tree;
// elsewhere, or when the system keeps no short name, the path as given.
std::string short_dos_path(const std::string& dos_path);

// Whether a new file can be renamed over a name that other programs hold open, their open
// handles keeping the old file: true on Linux; false on Windows, which refuses while any
// other program (the BBS) holds the file.
bool rename_replaces_open_files();

// Whether the system's file names are in the DOS code page the BBS's files use, so that a
// byte beyond ASCII in a name is the character DOS reads: true on Windows, whose names the
// program takes in the OEM code page; false on Linux, whose names are UTF-8.
bool names_in_dos_code_page();

// A name in capitals, as DOS takes a name typed in small letters: the ASCII letters always;
// on Windows, whose names are in the OEM code page, also each letter of that code page whose
// capital it holds (code page 437's 0x84 "ä" becomes 0x8E "Ä"), a letter without one (0x98
// "ÿ") kept as it is; on Linux nothing beyond ASCII, whose bytes are no DOS name's there.
std::string upper_case_name(std::string_view name);

// The user's home directory ($HOME; on Windows %USERPROFILE%), "" when not set.
std::string home_directory();

// Whether the drive letters of DOS paths are the system's own drives (Windows), so that a
// DOS path names a file as it is; false on Linux, where a drive is only what a mapping or an
// emulator makes it.
bool drives_are_the_systems();

// How a BBS running natively here starts its logon command: through /bin/bash -c on Linux;
// on Windows with CreateProcess, which hands a .bat to cmd. Neither system can start a DOS
// program itself (this program is 64-bit, and so is the Windows it runs on).
enum class CommandStart { bash, create_process };
CommandStart native_command_start();

// The short (8.3) form of an existing host path on Windows, each component that has one
// replaced by it; the path as given elsewhere, or when the system keeps no short name.
std::string short_host_path(const std::string& host_path);

}  // namespace platform

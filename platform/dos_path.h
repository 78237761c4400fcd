// SPDX-License-Identifier: Apache-2.0
// DOS file names on a Linux file system.
//
// BBS trees copied from DOS machines or kept for an emulator have upper-case names,
// backslash paths and drive letters; native trees have lower-case names. Every file
// operation and directory test of the program resolves its name here first, so the rest
// of the program can name files as DOS does and find them on either kind of tree.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Turns a DOS-style name into the host path to hand to the system:
//  - "\" and "/" both separate components;
//  - "C:..." maps drive C to the host directory named by CANDLYTE_DRIVE_C; an unmapped
//    drive resolves to "" so that opening it fails as a missing file does; "C:NAME", with no
//    separator after the colon, is relative to drive C's current directory as DOS has it:
//    the current directory when it lies on drive C, else the drive's root;
//  - each component that does not exist under its exact name is matched, in its directory,
//    without regard to letter case; a component that matches nothing is kept as given, so a
//    file about to be created gets the name the program asked for.
std::string host_path(std::string_view dos_name);

// The host directory a drive letter is mapped to, or "" when it is not mapped.
std::string drive_root(char letter);

// Maps a drive for the rest of the run, as CANDLYTE_DRIVE_<letter> does (it is set).
void map_drive(char letter, const std::string& host_dir);

// An absolute host path written the DOS way ("C:\BBS\X") when a drive mapping covers it;
// otherwise the host path unchanged.
std::string to_dos_path(const std::string& host_absolute);

// One component of a DOS path as DOS names it: 1 to 8 characters, optionally a dot and 1 to 3
// more, each a letter, a digit or one of ! # $ % & ' ( ) - @ ^ _ ` { } ~ (no blank, no
// second dot). "." and ".." are not names.
bool valid_dos_name(std::string_view component);

// The name begins with a drive letter and a colon ("C:", "c:\\BBS").
bool has_drive_letter(std::string_view name);

// The current directory as the system gives it (a host path); empty when it cannot tell.
std::string current_dir_host();

// The current directory as the program reports it: in DOS form when a drive mapping covers
// it, else the host path. Empty when the system cannot tell.
std::string current_dir_dos();

// Where no drive mapping is set, one directory of a drive can be inferred from the host's
// own files (its directory texts): DOS paths at or below `dos_dir` (such as "C:\WWIV")
// then resolve at or below `host_dir`, and `host_dir` and what lies below it get that DOS
// form. A drive mapping, when set, wins.
void set_inferred_mapping(char drive, const std::string& dos_dir, const std::string& host_dir);
void clear_inferred_mapping();

// How a drive is reached on the host, for a program (an emulator) that must be given it:
// its mapped root; or, where only one of its directories is known from the host's files,
// that directory's DOS path below the root ("\WWIV") and the host directory; or nothing.
struct DriveReach {
    std::string root;      // the mapping's directory ("" when not mapped)
    std::string dos_dir;   // with an inferred directory: its path below the root, backslashes
    std::string host_dir;  // and the host directory it stands for
    bool reached() const { return !root.empty() || !host_dir.empty(); }
};
DriveReach drive_reach(char letter);

// `path` made absolute against the current directory as reached, with ".", ".." and doubled
// slashes taken away by their spelling alone, as the shell's `cd` does: "/x/dos/BBS/.." is
// "/x/dos" even where BBS is a symbolic link into another tree. On Windows a path with a
// drive letter but no root after it ("O:", "O:BBS") is taken from that drive's current
// directory: the current directory when it lies on the drive, else the drive's root. "" when
// the current directory cannot be told.
std::string lexical_absolute(const std::string& path);

// Changes the current directory to a DOS-style name; true on success. $PWD then names it as
// it was reached.
bool change_dir(std::string_view dos_name);

}  // namespace platform

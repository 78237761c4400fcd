// SPDX-License-Identifier: Apache-2.0
// The DOS form of this tree's directories, as the BBS under its emulator sees them, when no
// drive mapping gives it: inferred from CONFIG.DAT's directory texts.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver/host/host_records.h"

struct InferredDirectory {
    char drive = 0;
    std::string dos_dir;    // what the current directory is under DOS, such as "C:\WWIV"
    std::string host_dir;   // the current directory
    std::string text;       // the directory text it was inferred from
    const char* what = "";  // which one ("GFILES", "data")
};

// When the GFILES or the data directory text is absolute (C:\WWIV\GFILES\), its drive has no
// mapping and is none the system has (Windows has its own), and its last components name a
// directory found (letters in either case) in the current directory, the current directory
// is the rest (C:\WWIV). The GFILES text is tried first; the longest tail that is found wins.
std::optional<InferredDirectory> infer_dos_directory(const HostConfig& config);

// Puts the inference in force for the run and returns the console line that says so.
std::string use_inferred_directory(const InferredDirectory& d);

// A 5.x BBS on a system that cannot start DOS programs runs the lister through an emulator
// whose drives our logon script mounts. Where no mapping gives the BBS directory a DOS form,
// it is the root of drive C (or of the first drive no mapping names) for the emulator, and the
// directory of the lister beside this program, when it lies elsewhere, the next such drive.
// This is the emulator's view alone: file names and messages keep the system's paths.
struct DosView {
    std::vector<std::pair<char, std::string>> roots;  // drive letter, host directory
    // The DOS form of an absolute host path at or below a root, or "".
    std::string dos_of(const std::string& host) const;
    // The host directory a drive letter stands for, or "".
    std::string root_of(char letter) const;
};
DosView native_dos_view(const HostConfig& config, const std::string& program_host_dir);

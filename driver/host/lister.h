// SPDX-License-Identifier: Apache-2.0
// Where the lister, CANDLYTE.EXE, lies, and the DOS command that runs it at logon.
#pragma once

#include <string>

#include "driver/host/dos_form.h"
#include "driver/host/host_records.h"

inline constexpr const char* kListerName = "CANDLYTE.EXE";

// The program's own path up to its last backslash ("" when it has none).
std::string program_directory(const std::string& program_path);
// A file in a DOS (or Windows) directory: one backslash between them, also at a drive's root
// ("C:\").
std::string dos_file_in(const std::string& dir, const std::string& name);

// Argument 0 as DOS would give it: this executable's absolute path, in DOS form when a
// drive mapping (or a directory inferred from CONFIG.DAT) covers it.
std::string own_program_path(const char* argv0);

// The command that runs the lister at logon, in the DOS form the BBS sees, or why there is
// none.
struct LogonCommand {
    std::string command;  // "<directory>\CANDLYTE.EXE L"; empty when refused
    std::string refusal;  // one sentence; /INSTALL adds that nothing was installed
    std::string note;     // one sentence when a lister beside the program was passed over, else ""
};

// The lister sits beside this program when the program's directory has a DOS form and holds
// CANDLYTE.EXE; otherwise in the current directory (the BBS's main directory) when that holds
// it. The directory must have a DOS form.
LogonCommand find_logon_command(const std::string& program_path, const HostConfig& config,
                                const DosView& view = {});

// The first component of a DOS directory ("C:\BBS\My BBS") that DOS cannot name, or "".
std::string non_dos_component(const std::string& dos_dir);

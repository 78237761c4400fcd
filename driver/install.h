// SPDX-License-Identifier: Apache-2.0
// Entering the lister as the BBS's logon event: in CONFIG.DAT, and in WWIV.INI where the
// BBS reads it from there.
#pragma once

#include <optional>
#include <string>

#include "driver/host/host_records.h"
#include "driver/session.h"

// The program's own path up to its last backslash ("" when it has none).
std::string program_directory(const std::string& program_path);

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
LogonCommand find_logon_command(const std::string& program_path, const HostConfig& config);

// This BBS reads its logon event from LOGON_CMD in WWIV.INI only (the host from 5.1 on): it
// keeps a config.json beside CONFIG.DAT, or a CONFIG.DAT of neither the 4.x length nor 5.0's.
bool logon_event_only_in_ini(const platform::FileHandle& config_fd);

// Why some node of some host version that may run this tree would not run `command` at
// logon (CONFIG.DAT's event or a LOGON_CMD line it takes instead), or "" when every one does.
std::string logon_event_shortfall(const std::string& ini_path, const HostConfig& config, const std::string& command);

// Why /INSTALL cannot make the BBS run the lister whatever is answered (nothing then is to be
// written, the settings section included), or "" when it may go on. `config_size` is
// CONFIG.DAT's length (-1: not known).
std::string install_refusal(const std::string& program_path, const HostConfig& config, long config_size);
// The refusal as the console says it, heading and "Nothing was installed." included.
std::string install_refusal_line(const std::string& why);
// CONFIG.DAT's length, from its open handle (-1 when it cannot be told).
long config_size(const platform::FileHandle& config_fd);

struct InstallOptions {
    bool assume_yes = false;  // every question answered Y without reading a key
};

// Runs the console dialogue: asks about every command some node runs, then writes the
// settings file's LOGON_CMD lines (first, so that a failure leaves everything as it was) and
// CONFIG.DAT's event, and says "Finished!" only when every node of every host version that
// may run the tree runs the lister; otherwise it names the nodes that do not. Returns the exit
// code when the run ends here (CONFIG.DAT is then closed and `config_fd` emptied; the caller
// ends the session), or nothing when every question was declined and start-up goes on as
// without /INSTALL.
std::optional<int> install_logon_event(const std::string& program_path, HostConfig& config, platform::FileHandle& config_fd,
                                       SettingsSession& session, const InstallOptions& options = {});

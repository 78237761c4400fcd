// SPDX-License-Identifier: Apache-2.0
// Entering the lister as the BBS's logon event: in CONFIG.DAT, and in WWIV.INI where the
// BBS reads it from there.
#pragma once

#include <optional>
#include <string>

#include "driver/host/host_records.h"
#include "driver/host/lister.h"
#include "driver/session.h"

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

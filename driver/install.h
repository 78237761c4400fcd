// SPDX-License-Identifier: Apache-2.0
// The /INSTALL dialogue: enters the lister as the BBS's logon event, in CONFIG.DAT and in the
// settings file where the BBS reads it there, from the logon plan (driver/host/logon_plan.h).
#pragma once

#include <optional>
#include <string>

#include "driver/host/host_records.h"
#include "driver/host/lister.h"
#include "driver/host/logon_plan.h"
#include "driver/session.h"

struct InstallOptions {
    bool assume_yes = false;          // every question answered Y without reading a key
    bool chain = false;               // K (keep it, the lister after it) where a command is kept, else Y
    // --emulator: a name on PATH or a path; "" keeps the one our logon script runs, or takes
    // the first found.
    std::string emulator;
    int time_limit = 0;  // --time-limit: seconds the emulator may run at logon; 0 keeps the script's, or 30
};

// The files /INSTALL and --check work from, read once, and the plan made of them.
struct InstallRun {
    HostTreeFacts facts;
    DosView view;  // the drives a native host's emulator gets where no mapping names them
    LogonShell shell = LogonShell::bash;  // how this system's native host starts LOGON_CMD
    HostFiles files;
    LogonPlan plan;
};

// Reads the tree for this CONFIG.DAT image (the files in the current directory, the lister
// beside `program_path` or here, the emulator a native host needs) and plans the install.
InstallRun plan_install(const std::string& program_path, const HostConfig& config, const HostTreeFacts& facts,
                        const InstallOptions& options);

// The refusal as the console says it, heading and "Nothing was installed." included.
std::string install_refusal_line(const std::string& why);

// Runs the console dialogue on the plan: asks about every command some node runs, then writes
// the settings section, our logon script, the settings file's LOGON_CMD (and SPAWNOPT[LOGON])
// lines and CONFIG.DAT's event, in that order, so that a failure leaves nothing that points
// at what is not there; and says "Finished!" only when every node of every host version that
// may run the tree runs the lister, as the files read back say; otherwise it names the nodes
// that do not. Returns the exit code when the run ends here (CONFIG.DAT is then closed and
// `config_fd` emptied; the caller ends the session), or nothing when every question was
// declined and start-up goes on as without /INSTALL.
std::optional<int> install_logon_event(const InstallRun& run, HostConfig& config, platform::FileHandle& config_fd,
                                       SettingsSession& session, const InstallOptions& options = {});

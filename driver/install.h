// Entering the lister as the BBS's logon event in CONFIG.DAT.
#pragma once

#include <optional>
#include <string>

#include "driver/host_records.h"
#include "driver/session.h"

// The program's own path up to its last backslash ("" when it has none).
std::string program_directory(const std::string& program_path);

// Runs the console dialogue. Returns the exit code when the run ends here (CONFIG.DAT is
// then closed and `config_fd` set to -1; the caller ends the session), or nothing when the
// operator kept the old event and start-up goes on as without /INSTALL.
std::optional<int> install_logon_event(const std::string& program_path, HostConfig& config, int& config_fd,
                                       SettingsSession& session);

// Argument 0 as DOS would give it: this executable's absolute path, in DOS form when a
// drive mapping covers it.
std::string own_program_path(const char* argv0);

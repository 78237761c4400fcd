// Entering the lister as the BBS's logon event in CONFIG.DAT.
#pragma once

#include <string>

#include "driver/host_records.h"
#include "inifile/ini_file.h"

// The program's own path up to its last backslash ("" when it has none).
const std::string& program_directory(const std::string& program_path);

enum class InstallResult { exit_program, carry_on };

// Runs the console dialogue. exit_program: CONFIG.DAT closed (fd set to -1), the section
// closed, the program ends with code 0 (1 when the section could not be saved).
// carry_on: the operator kept the old event; start-up goes on as without /INSTALL.
InstallResult install_logon_event(const std::string& program_path, HostConfig& config, int& config_fd,
                                  IniFile& ini, int& exit_code);

// Argument 0 as DOS would give it: this executable's absolute path, in DOS form when a
// drive mapping covers it.
std::string own_program_path(const char* argv0);

// Placeholder until the installation lands.
#include "driver/install.h"

const std::string& program_directory(const std::string& program_path) {
    static std::string dir;
    dir = program_path.substr(0, program_path.rfind('\\') == std::string::npos ? 0 : program_path.rfind('\\'));
    return dir;
}
InstallResult install_logon_event(const std::string&, HostConfig&, int&, IniFile&, int&) {
    return InstallResult::carry_on;
}
std::string own_program_path(const char* argv0) { return argv0; }

// The /INSTALL dialogue: enters "<program directory>\CANDLYTE.EXE L" as the BBS's logon event.
#include "driver/install.h"

#include <strings.h>

#include <cctype>
#include <cstdio>

#include "dosenv/shared_file.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/self_path.h"

namespace {

constexpr size_t kLogonEventMax = HostConfig::logon_event_width - 1;

bool same_command(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::string program_directory(const std::string& program_path) {
    const size_t last = program_path.rfind('\\');
    return last == std::string::npos ? std::string() : program_path.substr(0, last);
}

std::optional<int> install_logon_event(const std::string& program_path, HostConfig& config, int& config_fd,
                                       SettingsSession&) {
    const std::string command = program_directory(program_path) + "\\CANDLYTE.EXE L";
    const std::string event = config.logon_event();
    const bool installed = same_command(event, command);
    char answer = 'Y';
    int exit_code = 0;

    if (!installed) platform::console_printf("\nCandlyte v1.22 Logon Event Installation\n\n");
    if (!event.empty() && !installed) {
        platform::console_printf("Current logon event: %s\n\n", event.c_str());
        platform::console_printf("Change it? ");
        const int key = platform::console_getch();  // end of input counts as "no"
        answer = key < 0 ? '\0' : static_cast<char>(std::toupper(key));
        platform::console_printf(answer == 'Y' ? "Yes\n\n" : "No\n");
    }
    if (answer != 'Y') return std::nullopt;

    if (command.size() <= kLogonEventMax && !installed) {
        config.set_logon_event(command);
        const bool written = seek_shared(config_fd, 0, SEEK_SET) == 0 &&
                             write_shared(config_fd, config.image, static_cast<uint16_t>(kHostConfigSize)) ==
                                 static_cast<int>(kHostConfigSize);
        // Success is announced only once the image is back in the file.
        if (written) {
            platform::console_printf("Finished!\n");
        } else {
            platform::console_printf("\nCould not write CONFIG.DAT: the logon event was not installed.\n");
            exit_code = 1;
        }
    } else if (installed) {
        platform::console_printf("\nCandlyte v1.22 has already been installed.\n");
    }
    // A command too long for the field is left out silently.

    config_fd = close_shared(config_fd);
    return exit_code;
}

std::string own_program_path(const char* argv0) {
    std::string self = platform::executable_path();
    if (self.empty() && argv0 != nullptr) self = argv0;
    return platform::to_dos_path(self);
}

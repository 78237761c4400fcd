// SPDX-License-Identifier: Apache-2.0
// The /INSTALL dialogue: enters "<lister directory>\CANDLYTE.EXE L" as the BBS's logon event,
// where the BBS really reads it, or says why it cannot.
#include "driver/install.h"

#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>

#include "dosenv/shared_file.h"
#include "inifile/ini_key.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/find_file.h"
#include "platform/robust_io.h"
#include "platform/self_path.h"

namespace {

constexpr size_t kLogonEventMax = HostConfig::logon_event_width - 1;
constexpr const char* kLister = "CANDLYTE.EXE";
constexpr const char* kHeading = "\nCandlyte v1.22 Logon Event Installation\n\n";
constexpr const char* kAlready = "\nCandlyte v1.22 has already been installed.\n";
constexpr const char* kNothing = " Nothing was installed.\n";

bool same_command(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::string host_dir_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The drive letter the BBS's own directory texts use, for the suggested setting.
char bbs_drive(const HostConfig& config) {
    for (const std::string& t : {config.gfiles_dir(), config.data_dir()})
        if (platform::has_drive_letter(t)) return static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return 'C';
}

// One key without echo, upper-cased; Y at once when every question is to be answered so.
// The end of the input counts as no.
char ask(const InstallOptions& options) {
    if (options.assume_yes) return 'Y';
    const int key = platform::console_getch();
    return key < 0 ? '\0' : static_cast<char>(std::toupper(key));
}

char ask_and_echo(const char* question, const InstallOptions& options) {
    platform::console_printf("%s", question);
    const char answer = ask(options);
    platform::console_printf(answer == 'Y' ? "Yes\n\n" : "No\n");
    return answer;
}

const std::string& settings_path(const SettingsSession& session) {
    static const std::string bare = kSettingsFile;
    return session.ini.path().empty() ? bare : session.ini.path();
}

// Sets LOGON_CMD in [WWIV]; the exit code.
int set_ini_logon_command(const SettingsSession& session, const std::string& command) {
    switch (write_ini_key(settings_path(session), "WWIV", "LOGON_CMD", command)) {
    case IniKeyWrite::written:
    case IniKeyWrite::unchanged: platform::console_printf("Finished!\n"); return 0;
    case IniKeyWrite::no_section:
        platform::console_printf("\nWWIV.INI has no [WWIV] section to set LOGON_CMD in:%s", kNothing);
        return 1;
    case IniKeyWrite::failed: break;
    }
    platform::console_printf("\nCould not write WWIV.INI: LOGON_CMD was not changed.\n");
    return 1;
}

// A BBS that reads only WWIV.INI's LOGON_CMD: offered there.
std::optional<int> install_in_ini(const SettingsSession& session, const std::string& command,
                                  const InstallOptions& options) {
    const std::optional<std::string> current = ini_logon_command(settings_path(session));
    if (current && same_command(*current, command)) {
        platform::console_printf("%s", kAlready);
        return 0;
    }
    platform::console_printf("%s", kHeading);
    platform::console_printf(
        "This BBS does not read CONFIG.DAT's logon event: it runs LOGON_CMD of the [WWIV] section in WWIV.INI.\n\n");
    if (current) platform::console_printf("Current logon event: %s\n\n", current->c_str());
    if (ask_and_echo("Set it in WWIV.INI? ", options) != 'Y') return std::nullopt;
    return set_ini_logon_command(session, command);
}

// After CONFIG.DAT: a LOGON_CMD in WWIV.INI that the BBS runs instead; the exit code.
int check_ini_override(const SettingsSession& session, const std::string& command, const InstallOptions& options) {
    const std::optional<std::string> current = ini_logon_command(settings_path(session));
    if (!current || same_command(*current, command)) return 0;
    platform::console_printf("\nWWIV.INI sets LOGON_CMD to %s, which the BBS runs at logon instead of CONFIG.DAT's "
                             "logon event.\n\n",
                             current->c_str());
    if (ask_and_echo("Change it? ", options) != 'Y') {
        platform::console_printf("The BBS goes on running %s at logon.\n", current->c_str());
        return 0;
    }
    return set_ini_logon_command(session, command);
}

}  // namespace

std::string program_directory(const std::string& program_path) {
    const size_t last = program_path.rfind('\\');
    return last == std::string::npos ? std::string() : program_path.substr(0, last);
}

std::string own_program_path(const char* argv0) {
    std::string self = platform::executable_path();
    if (self.empty() && argv0 != nullptr) self = argv0;
    return platform::to_dos_path(self);
}

LogonCommand find_logon_command(const std::string& program_path, const HostConfig& config) {
    LogonCommand out;
    // A directory inferred from CONFIG.DAT may give the program's own path its DOS form.
    const std::string beside =
        program_directory(platform::has_drive_letter(program_path) ? program_path : platform::to_dos_path(program_path));
    if (platform::has_drive_letter(beside) && platform::regular_file_exists(beside + "\\" + kLister)) {
        out.command = platform::short_dos_path(beside + "\\" + kLister) + " L";
        return out;
    }
    const std::string here = platform::current_dir_dos();
    if (platform::regular_file_exists(kLister)) {
        if (platform::has_drive_letter(here)) {
            std::string dir = here;
            if (dir.back() == '\\') dir.pop_back();  // a root directory
            out.command = platform::short_dos_path(dir + "\\" + kLister) + " L";
            return out;
        }
        const char drive = bbs_drive(config);
        out.refusal = "This directory (" + here + ") has no DOS path for the BBS to run " + kLister +
                      " from. Map the drive it lies on, for example CANDLYTE_DRIVE_" + std::string(1, drive) + "=" +
                      here + " (it is then " + std::string(1, drive) + ":\\).";
        return out;
    }
    const std::string program_dir = platform::has_drive_letter(beside) ? beside : host_dir_of(program_path);
    out.refusal = std::string(kLister) + " was found neither beside this program (" + program_dir +
                  ") nor in the current directory (" + (here.empty() ? std::string(".") : here) + ").";
    return out;
}

bool logon_event_only_in_ini(const platform::FileHandle& config_fd) {
    struct stat st;
    if (config_fd && platform::robust_fstat(config_fd.get(), st) && st.st_size > static_cast<off_t>(kHostConfigSize))
        return true;
    return platform::regular_file_exists("config.json");
}

std::optional<std::string> ini_logon_command(const std::string& ini_path) {
    IniKey key;
    if (!read_ini_key(ini_path, "WWIV", "LOGON_CMD", key) || !key.found || key.value.empty()) return std::nullopt;
    return key.value;
}

std::optional<int> install_logon_event(const std::string& program_path, HostConfig& config, platform::FileHandle& config_fd,
                                       SettingsSession& session, const InstallOptions& options) {
    const LogonCommand found = find_logon_command(program_path, config);
    const bool ini_only = logon_event_only_in_ini(config_fd);
    auto end = [&config_fd](int code) -> std::optional<int> {
        config_fd.reset();
        return code;
    };
    const std::string& command = found.command;
    if (command.empty()) {
        platform::console_printf("%s\n%s%s", kHeading, found.refusal.c_str(), kNothing);
        return end(1);
    }
    // CONFIG.DAT of such a BBS is another layout: it is never written.
    if (ini_only) {
        const std::optional<int> code = install_in_ini(session, command, options);
        if (!code) return std::nullopt;
        return end(*code);
    }
    if (command.size() > kLogonEventMax) {
        platform::console_printf("%s", kHeading);
        platform::console_printf("The logon command %s is %zu characters long; CONFIG.DAT holds at most %zu. Put %s "
                                 "in a directory whose DOS path is at most %zu characters long.%s",
                                 command.c_str(), command.size(), kLogonEventMax, kLister,
                                 kLogonEventMax - (command.size() - program_directory(command).size()), kNothing);
        return end(1);
    }

    const std::string event = config.logon_event();
    const bool installed = same_command(event, command);
    char answer = 'Y';
    if (!installed) platform::console_printf("%s", kHeading);
    if (!event.empty() && !installed) {
        platform::console_printf("Current logon event: %s\n\n", event.c_str());
        answer = ask_and_echo("Change it? ", options);
    }
    if (answer != 'Y') return std::nullopt;

    if (installed) {
        platform::console_printf("%s", kAlready);
    } else {
        config.set_logon_event(command);
        const bool written = seek_shared(config_fd, 0, SEEK_SET) == 0 &&
                             write_shared(config_fd, config.image, static_cast<uint16_t>(kHostConfigSize)) ==
                                 static_cast<int>(kHostConfigSize);
        // Success is announced only once the image is back in the file.
        if (!written) {
            platform::console_printf("\nCould not write CONFIG.DAT: the logon event was not installed.\n");
            return end(1);
        }
        platform::console_printf("Finished!\n");
    }
    return end(check_ini_override(session, command, options));
}

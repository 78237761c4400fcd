#include "driver/startup.h"

#include <fcntl.h>
#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <memory>

#include "dosenv/shared_file.h"
#include "driver/install.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/os.h"

namespace {

bool file_exists(const std::string& dos_name) {
    const std::string host = platform::host_path(dos_name);
    struct stat st;
    return !host.empty() && platform::os().stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::optional<std::string> find_on_path(const char* name) {
    if (file_exists(name)) return std::string(name);
    const char* env = std::getenv("PATH");
    if (env == nullptr) return std::nullopt;
    // PATH names system directories with thousands of entries: a file there is looked for
    // under its name as given, in upper case and in lower case, never by listing them.
    std::string upper = name, lower = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string path = env;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = platform::host_path(path.substr(start, end - start));
        if (!dir.empty()) {
            if (dir.back() != '/') dir += '/';
            for (const std::string& n : {std::string(name), upper, lower}) {
                const std::string candidate = dir + n;
                struct stat st;
                if (platform::os().stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

int run_startup(int argc, const char* const* argv, const std::string& program_path, const EditorStage& editor) {
    // The host records are large and live for the whole run.
    auto config = std::make_unique<HostConfig>();
    auto sysop = std::make_unique<HostUserRecord>();

    int config_fd = open_shared("CONFIG.DAT", O_RDWR | kOpenBinary);
    if (config_fd < 0) {
        platform::console_printf("\n%s not found.\n", "CONFIG.DAT");
        return 1;
    }
    load_host_config(config_fd, *config);

    auto stage = std::make_unique<SettingsStage>();
    if (!run_settings_stage(*stage, *config)) {
        close_shared(config_fd);
        return 1;
    }

    const std::optional<std::string> found_ini = find_on_path("WWIV.INI");
    const std::string ini_display_path = found_ini ? *found_ini : "WWIV.INI";

    bool install = false;
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr && strcasecmp(argv[i], "/INSTALL") == 0) install = true;
    if (install) {
        int code = 0;
        if (install_logon_event(program_path, *config, config_fd, stage->ini, code) == InstallResult::exit_program)
            return code;
    }

    config_fd = close_shared(config_fd);

    const std::string user_path = config->data_dir() + "USER.LST";
    const int user_fd = open_shared(user_path.c_str(), O_RDONLY | kOpenBinary);
    if (user_fd < 0) {
        platform::console_printf("\nCould not open %s.\n", user_path.c_str());
        if (!stage->ini.close()) report_save_failure(stage->ini);
        return 1;
    }
    load_sysop_record(user_fd, config->user_record_length(), *sysop);
    close_shared(user_fd);

    return editor(stage->ini, stage->saved, stage->working, ini_display_path, *config, *sysop);
}

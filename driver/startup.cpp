// SPDX-License-Identifier: Apache-2.0
#include "driver/startup.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "dosenv/shared_file.h"
#include "driver/host/dos_form.h"
#include "driver/host/emulator_drives.h"
#include "driver/host/host_tree.h"
#include "driver/install.h"
#include "driver/settings_stage.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/error_text.h"
#include "platform/robust_io.h"

namespace {

// The file really edited, named as the search that found it names it: the bare name when it
// lies in the current directory, otherwise its full path (the parent directory's file).
std::string settings_display_path(const IniFile& ini) {
    const std::string& path = ini.path();
    const size_t sep = path.find_last_of("\\/");
    if (path.empty() || sep == std::string::npos) return kSettingsFile;
    // Directories compared without a final separator, but for a root's own.
    auto trimmed = [](std::string d) {
        while (d.size() > 1 && (d.back() == '/' || d.back() == '\\') && !(d.size() == 3 && d[1] == ':')) d.pop_back();
        return d;
    };
    std::string dir = path.substr(0, sep + 1);
    return trimmed(dir) == trimmed(platform::current_dir_dos()) ? kSettingsFile : path;
}

}  // namespace

platform::FileHandle open_host_config(int access, HostConfig& config, HostTree tree) {
    platform::FileHandle fd = open_shared("CONFIG.DAT", access | kOpenBinary, kDataFileBudget);
    if (!fd) {
        const int error = errno;
        struct stat st;
        const std::string host = platform::host_path("CONFIG.DAT");
        if (host.empty() || !platform::robust_lstat(host.c_str(), st)) {
            platform::console_printf("\n%s not found.\n", "CONFIG.DAT");
        } else {
            const bool writing = (access & O_ACCMODE) != O_RDONLY;
            platform::console_printf("\nCONFIG.DAT cannot be %s: %s.\n", writing ? "opened for writing" : "read",
                                     platform::describe_open_failure("CONFIG.DAT", writing, error).c_str());
        }
        return {};
    }
    load_host_config(fd, config, tree);
    // The drives the sysop's own emulator maps, where nothing else maps them.
    platform::console_printf("%s", take_emulator_drives().c_str());
    // Without a drive mapping, absolute directory texts may still tell where this tree is.
    if (const std::optional<InferredDirectory> d = infer_dos_directory(config))
        platform::console_printf("%s", use_inferred_directory(*d).c_str());
    return fd;
}

int run_startup(const std::string& program_path, const EditorStage& editor, const StartupOptions& options) {
    // The host records and the session are large and live for the whole run.
    auto config = std::make_unique<HostConfig>();
    auto sysop = std::make_unique<HostUserRecord>();
    auto session = std::make_unique<SettingsSession>();

    // Written only by /INSTALL, and never on a BBS that does not read its event.
    const HostTreeFacts facts = probe_host_tree();
    const HostTree tree = host_tree_of(facts);
    const bool write_config = options.run_install && tree != HostTree::v5_1_or_later;
    platform::FileHandle config_fd = open_host_config(write_config ? O_RDWR : O_RDONLY, *config, tree);
    if (!config_fd) return 1;

    // The plan, and with it every refusal, is made before the settings stage may create the
    // section: a refused /INSTALL writes nothing.
    std::unique_ptr<InstallRun> install;
    if (options.run_install) {
        install = std::make_unique<InstallRun>(plan_install(program_path, *config, facts, options.install));
        if (!install->plan.refusal.empty()) {
            platform::console_printf("%s", install_refusal_line(install->plan.refusal).c_str());
            return 1;
        }
    }

    SettingFaults faults;
    const bool loaded = run_settings_stage(*session, *config, SettingsAccess::edit, faults);
    print_faults(faults);
    // Invalid values in the section are for the editor to show and correct; /INSTALL
    // installs nothing on them.
    if (!loaded && (options.run_install || !keep_invalid_section_for_editing(*session, faults))) {
        end_session(*session);
        config_fd.reset();
        return 1;
    }

    session->set_display_path(settings_display_path(session->section()));

    if (options.run_install) {
        if (const std::optional<int> code = install_logon_event(*install, *config, config_fd, *session, options.install))
            return end_session(*session) ? *code : 1;
    }

    config_fd.reset();

    const std::string user_path = config->data_file("USER.LST");
    platform::FileHandle user_fd = open_shared(user_path.c_str(), O_RDONLY | kOpenBinary, kDataFileBudget);
    if (!user_fd) {
        platform::console_printf("\nCould not open %s.\n", user_path.c_str());
        end_session(*session);
        return 1;
    }
    load_sysop_record(user_fd, config->user_record_length(), *sysop);
    user_fd.reset();

    const int code = editor(*session, *config, *sysop);
    return end_session(*session) ? code : 1;
}

// SPDX-License-Identifier: Apache-2.0
// candlyte-config: sets up the birthday lister's settings in the BBS's WWIV.INI.
//
// The entry point reads the command line and wires the full-screen editor into the
// driver's start-up sequence; it is the only code that knows both.
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>

#include "app/options.h"
#include "candlyte_version.h"
#include "driver/commands.h"
#include "driver/install.h"
#include "driver/startup.h"
#include "editor/editor.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/dos_path.h"
#include "platform/terminal.h"
#include "platform/terminal_charset.h"

namespace {

platform::Charset chosen_charset = platform::Charset::utf8;

int editor_stage(SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
    std::string why;
    std::unique_ptr<platform::Display> display;
    if (!platform::terminal_available()) {
        why = "standard input and output must be a terminal";
    } else {
        display = platform::open_terminal_display(chosen_charset, why);
    }
    if (display == nullptr) {
        platform::console_printf("\nThe configuration editor needs a terminal: %s.\n", why.c_str());
        return 1;
    }
    platform::set_display(display.get());
    run_editor(session, config, sysop);
    platform::set_display(nullptr);
    display.reset();  // gives the terminal back before anything is printed
    return 0;
}

int usage_error(const std::string& what) {
    std::fprintf(stderr, "candlyte-config: %s\nTry 'candlyte-config --help'.\n", what.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    Options options;
    std::string error;
    if (!parse_options(argc, argv, options, error)) return usage_error(error);
    if (options.command == Command::help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.command == Command::version) {
        std::printf("candlyte-config %s\n", CANDLYTE_VERSION);
        return 0;
    }
    platform::Charset charset;
    if (!options.charset.empty() && !platform::parse_charset(options.charset, charset))
        return usage_error("unknown character set '" + options.charset + "' (" + platform::kCharsetNames + ")");
    if (!platform::choose_charset(platform::charset_sources_from_environment(options.charset), chosen_charset, error))
        return usage_error(error);

    // A relative directory is taken from where the program was started, once, before
    // --bbsdir moves elsewhere: file names and the DOS form /INSTALL writes then agree.
    for (const auto& [letter, dir] : options.drives) {
        std::string root = dir;
        if (root.empty() || root[0] != '/') {
            const std::string here = platform::current_dir_host();
            if (here.empty()) return usage_error("--drive " + std::string(1, letter) + "=" + dir +
                                                 ": the current directory cannot be told, so give an absolute directory");
            root = here + (here.back() == '/' ? "" : "/") + root;
        }
        platform::map_drive(letter, root);
    }
    if (!options.bbs_dir.empty() && !platform::change_dir(options.bbs_dir)) {
        platform::console_printf("\nCannot change to %s.\n", options.bbs_dir.c_str());
        return 1;
    }

    const std::string program_path = own_program_path(argc > 0 ? argv[0] : "");
    switch (options.command) {
    case Command::show: return run_show();
    case Command::get: return run_get(options.get_key);
    case Command::set: return run_set(options.settings);
    case Command::check: return run_check(program_path);
    default: break;
    }
    StartupOptions startup;
    startup.install.assume_yes = options.yes;
    return run_startup(argc, argv, program_path, editor_stage, startup);
}

// SPDX-License-Identifier: Apache-2.0
// candlyte-config: sets up the birthday lister's settings in the BBS's WWIV.INI.
//
// The entry point reads the command line and wires the full-screen editor into the
// driver's start-up sequence; it is the only code that knows both.
#include <sys/stat.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "candlyte_version.h"
#include "driver/commands.h"
#include "driver/install.h"
#include "driver/startup.h"
#include "driver/uninstall.h"
#include "editor/editor.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/dos_path.h"
#include "platform/error_text.h"
#include "platform/host_names.h"
#include "platform/robust_io.h"
#include "platform/terminal.h"
#include "platform/terminal_charset.h"

namespace {

// The screen phase on the terminal, in the character set chosen at start; the display holds
// it from then on.
int editor_stage(platform::Charset charset, SettingsSession& session, const HostConfig& config,
                 const HostUserRecord& sysop) {
    std::string why;
    std::unique_ptr<platform::Display> display;
    if (!platform::terminal_available()) {
        why = "standard input and output must be a terminal";
    } else {
        display = platform::open_terminal_display(charset, why);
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
    platform::set_console_messages_to_stderr(true);
    platform::console_printf("candlyte-config: %s\nTry 'candlyte-config --help'.\n", what.c_str());
    return 2;
}

// A result that never reached standard output is a failure, whatever produced it.
int with_result_written(int code) {
    std::string why;
    if (platform::console_results_written(why)) return code;
    platform::set_console_messages_to_stderr(true);
    platform::console_printf("\nThe result could not be written to standard output: %s.\n", why.c_str());
    return 1;
}

int run_command(const Options& options, const std::string& program_path) {
    switch (options.command) {
    case Command::show: return run_show();
    case Command::get: return run_get(options.get_keys);
    case Command::set: return run_set(options.settings);
    case Command::check: return run_check(program_path, options.emulator, options.time_limit);
    default: return -1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    platform::guard_standard_streams();
    // The words in the BBS files' bytes, as the user typed them (on Windows, not the C
    // runtime's code page).
    std::vector<std::string> words;
    std::string error;
    if (!platform::program_arguments(argc, argv, words, error)) return usage_error(error);
    std::vector<const char*> args;
    for (const std::string& w : words) args.push_back(w.c_str());
    Options options;
    if (!parse_options(static_cast<int>(args.size()), args.data(), options, error)) return usage_error(error);
    if (options.command == Command::help) {
        platform::console_result("%s", usage_text().c_str());
        return with_result_written(0);
    }
    if (options.command == Command::version) {
        platform::console_result("candlyte-config %s\n", CANDLYTE_VERSION);
        return with_result_written(0);
    }
    platform::Charset charset = platform::Charset::utf8;
    if (!options.charset.empty() && !platform::parse_charset(options.charset, charset))
        return usage_error("unknown character set '" + options.charset + "' (" + platform::kCharsetNames + ")");
    // Only the editor draws characters: the environment's choice is no concern of a command.
    if (options.command == Command::editor &&
        !platform::choose_charset(platform::charset_sources_from_environment(options.charset), charset, error))
        return usage_error(error);

    // A relative directory is taken from where the program was started, once, before
    // --bbsdir moves elsewhere: file names and the DOS form /INSTALL writes then agree. What
    // is absolute is the system's to say (on Windows "O:\" is).
    for (const auto& [letter, dir] : options.drives) {
        const std::string root = platform::lexical_absolute(dir);
        if (root.empty())
            return usage_error("--drive " + std::string(1, letter) + "=" + dir +
                               ": the current directory cannot be told, so give an absolute directory");
        // A drive that stands for nothing would only show as files missing from it.
        struct stat st;
        const bool there = platform::robust_stat(root.c_str(), st);
        if (!there || !S_ISDIR(st.st_mode)) {
            const std::string why = there ? "it is not a directory" : platform::error_text(errno);
            platform::set_console_messages_to_stderr(true);
            platform::console_printf("\nDrive %c: cannot stand for %s: %s.\n", letter, dir.c_str(), why.c_str());
            return 1;
        }
        platform::map_drive(letter, root);
    }
    // A relative --emulator path, the same way (on Windows a backslash makes a path too).
    if (options.emulator.find_first_of(platform::drives_are_the_systems() ? "/\\" : "/") != std::string::npos)
        options.emulator = platform::lexical_absolute(options.emulator);
    if (!options.bbs_dir.empty() && !platform::change_dir(options.bbs_dir)) {
        // A message, not a result: a script reading the output sees nothing of it.
        platform::set_console_messages_to_stderr(true);
        platform::console_printf("\nCannot change to %s.\n", options.bbs_dir.c_str());
        return 1;
    }

    const std::string program_path = own_program_path(args.empty() ? "" : args[0]);
    if (options.command != Command::editor) return with_result_written(run_command(options, program_path));
    if (options.uninstall) {
        UninstallOptions u;
        u.assume_yes = options.yes;
        return run_uninstall(program_path, u);
    }
    StartupOptions startup;
    startup.install.assume_yes = options.yes;
    startup.install.chain = options.chain;
    startup.install.emulator = options.emulator;
    startup.install.time_limit = options.time_limit;
    startup.run_install = options.install;
    return run_startup(program_path,
                       [charset](SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop) {
                           return editor_stage(charset, session, config, sysop);
                       },
                       startup);
}

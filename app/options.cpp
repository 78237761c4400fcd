// SPDX-License-Identifier: Apache-2.0
#include "app/options.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string_view>

#include "driver/settings.h"

namespace {

// The key as the section spells it, or "" when there is none of that name.
std::string known_key(std::string_view key) {
    for (const char* k : settings_keys)
        if (key.size() == std::strlen(k) && strncasecmp(key.data(), k, key.size()) == 0) return k;
    return {};
}

bool set_command(Options& out, Command c, std::string_view name, std::string& error) {
    if (out.command != Command::editor && out.command != c) {
        error = "only one of --show, --get, --set and --check may be given (" + std::string(name) + ")";
        return false;
    }
    out.command = c;
    return true;
}

bool add_setting(Options& out, std::string_view arg, std::string& error) {
    const size_t eq = arg.find('=');
    if (eq == std::string_view::npos) {
        error = "--set takes KEY=VALUE, not '" + std::string(arg) + "'";
        return false;
    }
    const std::string key = known_key(arg.substr(0, eq));
    if (key.empty()) {
        error = "unknown setting '" + std::string(arg.substr(0, eq)) + "'";
        return false;
    }
    out.settings.emplace_back(key, std::string(arg.substr(eq + 1)));
    return true;
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& out, std::string& error) {
    out = Options{};
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == nullptr) continue;
        const std::string_view arg = argv[i];
        if (arg == "/?" || arg == "-h") {
            out.command = Command::help;
            continue;
        }
        if (arg.substr(0, 2) != "--") continue;  // nothing the DOS program looked at either

        // --name=value or --name value
        const size_t eq = arg.find('=');
        const std::string name(arg.substr(0, eq));
        const bool inline_value = eq != std::string_view::npos;
        auto value = [&](std::string& v) {
            if (inline_value) {
                v = std::string(arg.substr(eq + 1));
                return true;
            }
            if (i + 1 >= argc || argv[i + 1] == nullptr) {
                error = "option '" + name + "' needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        auto no_value = [&] {
            if (!inline_value) return true;
            error = "option '" + name + "' takes no value";
            return false;
        };
        std::string v;
        if (name == "--help") {
            if (!no_value()) return false;
            out.command = Command::help;
        } else if (name == "--version") {
            if (!no_value()) return false;
            if (out.command != Command::help) out.command = Command::version;
        } else if (name == "--show" || name == "--check") {
            if (!no_value() || !set_command(out, name == "--show" ? Command::show : Command::check, name, error))
                return false;
        } else if (name == "--get") {
            if (!value(v) || !set_command(out, Command::get, name, error)) return false;
            out.get_key = known_key(v);
            if (out.get_key.empty()) {
                error = "unknown setting '" + v + "'";
                return false;
            }
        } else if (name == "--set") {
            if (!value(v) || !set_command(out, Command::set, name, error) || !add_setting(out, v, error)) return false;
            // Further KEY=VALUE arguments belong to it.
            while (i + 1 < argc && argv[i + 1] != nullptr && std::strchr(argv[i + 1], '=') != nullptr &&
                   std::strncmp(argv[i + 1], "--", 2) != 0 && argv[i + 1][0] != '/') {
                if (!add_setting(out, argv[++i], error)) return false;
            }
        } else if (name == "--yes") {
            if (!no_value()) return false;
            out.yes = true;
        } else if (name == "--bbsdir") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "option '--bbsdir' needs a directory";
                return false;
            }
            out.bbs_dir = v;
        } else if (name == "--drive") {
            if (!value(v)) return false;
            if (v.size() < 3 || !std::isalpha(static_cast<unsigned char>(v[0])) || v[1] != '=') {
                error = "--drive takes X=DIR (a drive letter and a directory), not '" + v + "'";
                return false;
            }
            out.drives.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(v[0]))), v.substr(2));
        } else if (name == "--charset") {
            if (!value(v)) return false;
            out.charset = v;
        } else {
            error = "unrecognized option '" + name + "'";
            return false;
        }
    }
    return true;
}

std::string usage_text() {
    return "Usage: candlyte-config [OPTION]... [/INSTALL]\n"
           "Set up Candlyte, the birthday lister for WWIV: its settings in the [Candlyte] section\n"
           "of WWIV.INI, and its logon event. Run it in the BBS's main directory, the one that\n"
           "holds CONFIG.DAT. Without a command the full-screen editor starts.\n"
           "\n"
           "  /INSTALL             enter the lister as the BBS's logon event\n"
           "      --yes            answer Y to the questions of /INSTALL\n"
           "      --show           print the " + count_word(kSettingCount) + " settings as KEY=VALUE lines\n"
           "      --get KEY        print the value of one setting\n"
           "      --set KEY=VALUE  change settings (more KEY=VALUE may follow), all or nothing\n"
           "      --check          check the set-up; say what to do about each fault\n"
           "      --bbsdir DIR     run as if started in DIR\n"
           "      --drive X=DIR    DOS drive X: stands for DIR (as CANDLYTE_DRIVE_X=DIR)\n"
           "      --charset NAME   the terminal's character set: utf8, cp437 or ascii\n"
           "  -h, --help           show this help and exit\n"
           "      --version        show the version and exit\n"
           "\n" +
           // The width the key list has always been wrapped at.
           key_list("Keys (in any letter case):", 82) +
           "\n"
           "Exit status: 0 done, or every check passed; 1 a file could not be read or written,\n"
           "a setting is invalid, a check failed, or /INSTALL installed nothing; 2 a usage error.\n"
           "\n"
           "Environment: CANDLYTE_DRIVE_X, CANDLYTE_CHARSET, ESCDELAY, NO_COLOR, TERM.\n"
           "See candlyte-config(1) for the files it reads and writes.\n";
}

// SPDX-License-Identifier: Apache-2.0
#include "app/options.h"

#include <getopt.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "driver/host/logon_script.h"
#include "driver/settings.h"
#include "platform/system_help.h"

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

// Values above any character, so that getopt's optopt tells a long option from a short one.
enum Opt : int {
    opt_help = 'h',
    opt_version = 256,
    opt_show,
    opt_get,
    opt_set,
    opt_check,
    opt_yes,
    opt_bbsdir,
    opt_drive,
    opt_charset,
    opt_emulator,
    opt_time_limit,
    opt_chain,
};

const option long_options[] = {
    {"help", no_argument, nullptr, opt_help},
    {"version", no_argument, nullptr, opt_version},
    {"show", no_argument, nullptr, opt_show},
    {"get", required_argument, nullptr, opt_get},
    {"set", required_argument, nullptr, opt_set},
    {"check", no_argument, nullptr, opt_check},
    {"yes", no_argument, nullptr, opt_yes},
    {"bbsdir", required_argument, nullptr, opt_bbsdir},
    {"drive", required_argument, nullptr, opt_drive},
    {"charset", required_argument, nullptr, opt_charset},
    {"emulator", required_argument, nullptr, opt_emulator},
    {"time-limit", required_argument, nullptr, opt_time_limit},
    {"chain", no_argument, nullptr, opt_chain},
    {nullptr, 0, nullptr, 0},
};

std::string long_name(int val) {
    for (const option* o = long_options; o->name != nullptr; ++o)
        if (o->val == val) return std::string("--") + o->name;
    return {};
}

bool takes_value(int val) {
    for (const option* o = long_options; o->name != nullptr; ++o)
        if (o->val == val) return o->has_arg != no_argument;
    return false;
}

// getopt_long is quiet (its messages would carry argv[0], a path) and says only '?' for
// both an unknown and an ambiguous long option; this tells them apart, in its own words.
std::string unknown_long_option(std::string_view arg) {
    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(2, eq == std::string_view::npos ? arg.npos : eq - 2);
    std::string candidates;
    int matches = 0;
    for (const option* o = long_options; o->name != nullptr; ++o) {
        if (std::string_view(o->name).substr(0, name.size()) != name) continue;
        ++matches;
        candidates += " '--" + std::string(o->name) + "'";
    }
    if (matches > 1) return "option '--" + std::string(name) + "' is ambiguous; possibilities:" + candidates;
    return "unrecognized option '--" + std::string(name) + "'";
}

// What the command line asked for beside the command: help and the version win over
// everything else on it, errors included, so they are only noted while it is read.
struct Seen {
    bool help = false;
    bool version = false;
    std::string first_error;
    void note(bool ok, const std::string& error) {
        if (!ok && first_error.empty()) first_error = error;
    }
};

// A word that is not an option: the DOS program's /INSTALL and /?, a further setting of a
// --set command, or a word kept until the command is known (`early`).
bool take_word(Options& out, Seen& seen, const std::string& word, std::vector<std::string>& early,
               std::string& error) {
    if (strcasecmp(word.c_str(), "/INSTALL") == 0)
        out.install = true;
    else if (strcasecmp(word.c_str(), "/UNINSTALL") == 0)
        out.uninstall = true;
    else if (word == "/?")
        seen.help = true;
    else if (out.command == Command::set)
        return add_setting(out, word, error);
    else
        early.push_back(word);
    return true;
}

bool take_option(Options& out, Seen& seen, int c, const char* value, std::string& error) {
    const std::string v = value != nullptr ? value : "";
    switch (c) {
    case opt_help: seen.help = true; return true;
    case opt_version: seen.version = true; return true;
    case opt_show: return set_command(out, Command::show, "--show", error);
    case opt_check: return set_command(out, Command::check, "--check", error);
    case opt_get: {
        if (!set_command(out, Command::get, "--get", error)) return false;
        const std::string key = known_key(v);
        if (key.empty()) {
            error = "unknown setting '" + v + "'";
            return false;
        }
        out.get_keys.push_back(key);
        return true;
    }
    case opt_set:
        return set_command(out, Command::set, "--set", error) && add_setting(out, v, error);
    case opt_yes: out.yes = true; return true;
    case opt_chain: out.chain = true; return true;
    case opt_bbsdir:
        if (v.empty()) {
            error = "option '--bbsdir' needs a directory";
            return false;
        }
        out.bbs_dir = v;
        return true;
    case opt_drive:
        if (v.size() < 3 || !std::isalpha(static_cast<unsigned char>(v[0])) || v[1] != '=') {
            error = "--drive takes X=DIR (a drive letter and a directory), not '" + v + "'";
            return false;
        }
        out.drives.emplace_back(static_cast<char>(std::toupper(static_cast<unsigned char>(v[0]))), v.substr(2));
        return true;
    case opt_charset: out.charset = v; return true;
    case opt_emulator:
        if (v.empty()) {
            error = "option '--emulator' needs a program's name or path";
            return false;
        }
        out.emulator = v;
        return true;
    case opt_time_limit: {
        int n = 0;
        bool digits = !v.empty() && v.size() <= 5;
        for (const char ch : v) {
            digits = digits && std::isdigit(static_cast<unsigned char>(ch));
            if (digits) n = n * 10 + (ch - '0');
        }
        if (!digits || n < 1 || n > kMaxTimeLimit) {
            error = "--time-limit takes a number of seconds from 1 to " + std::to_string(kMaxTimeLimit) + ", not '" +
                    v + "'";
            return false;
        }
        out.time_limit = n;
        return true;
    }
    default: return false;
    }
}

}  // namespace

bool parse_options(int argc, const char* const* argv, Options& out, std::string& error) {
    out = Options{};
    error.clear();
    // getopt_long reorders the pointers it is given; it works on a copy.
    std::vector<std::string> copies{"candlyte-config"};
    for (int i = 1; i < argc; ++i)
        if (argv[i] != nullptr) copies.emplace_back(argv[i]);
    std::vector<char*> args;
    for (std::string& s : copies) args.push_back(s.data());
    args.push_back(nullptr);

    // The words before the command, which a --set takes as settings too.
    std::vector<std::string> early;
    Seen seen;
    // "-": words come back in their place (code 1); ":": a missing value is told apart.
    optind = 0;  // glibc: start afresh, also when called again
    opterr = 0;
    const int n = static_cast<int>(args.size()) - 1;
    for (;;) {
        const int c = getopt_long(n, args.data(), "-:h", long_options, nullptr);
        if (c == -1) break;
        if (c == 1) {
            seen.note(take_word(out, seen, optarg, early, error), error);
            continue;
        }
        if (c == ':') {
            // BSD's getopt_long (the Windows runtime's) says ':' also for a value given to an
            // option that takes none, where glibc's says '?'.
            const std::string arg = optind > 0 && optind <= n ? args[optind - 1] : "";
            const bool given = arg.compare(0, 2, "--") == 0 && arg.find('=') != std::string::npos;
            seen.note(false, "option '" + long_name(optopt) +
                                 (given && !takes_value(optopt) ? "' takes no value" : "' needs a value"));
            continue;
        }
        if (c == '?') {
            const std::string arg = optind > 0 && optind <= n ? args[optind - 1] : "";
            if (optopt == 0)
                error = unknown_long_option(arg);
            else if (optopt >= opt_version || arg.compare(0, 2, "--") == 0)
                error = "option '" + long_name(optopt) + "' takes no value";
            else
                error = std::string("invalid option -- '") + static_cast<char>(optopt) + "'";
            seen.note(false, error);
            continue;
        }
        const Command before = out.command;
        seen.note(take_option(out, seen, c, optarg, error), error);
        if (out.command == Command::set && before != Command::set) {
            // The words before the first --set are settings too, in their place.
            std::vector<std::pair<std::string, std::string>> given = std::move(out.settings);
            out.settings.clear();
            for (const std::string& w : early) seen.note(add_setting(out, w, error), error);
            early.clear();
            out.settings.insert(out.settings.end(), given.begin(), given.end());
        }
    }
    // After "--", only words.
    for (int i = optind; i < n; ++i) seen.note(take_word(out, seen, args[i], early, error), error);

    error.clear();
    if (seen.help || seen.version) {
        out.command = seen.help ? Command::help : Command::version;
        return true;
    }
    if (!seen.first_error.empty()) {
        error = seen.first_error;
        return false;
    }
    if (out.install && out.uninstall) {
        error = "/INSTALL and /UNINSTALL cannot be given together";
        return false;
    }
    if ((out.install || out.uninstall) && out.command != Command::editor && out.command != Command::help &&
        out.command != Command::version) {
        error = std::string(out.install ? "/INSTALL" : "/UNINSTALL") + " cannot be given with " + long_name(out.command == Command::show    ? opt_show
                                                             : out.command == Command::get ? opt_get
                                                             : out.command == Command::set ? opt_set
                                                                                           : opt_check);
        return false;
    }
    // The emulator's options say how /INSTALL writes the logon command, and what --check
    // compares it with: beside anything else they would be dropped without a word.
    if (out.chain && !out.install) {
        error = "--chain is for /INSTALL";
        return false;
    }
    if ((!out.emulator.empty() || out.time_limit != 0) && !out.install && out.command != Command::check) {
        error = std::string(!out.emulator.empty() ? "--emulator" : "--time-limit") +
                " is for /INSTALL and --check";
        return false;
    }
    // A command takes no further words: a stray one would be dropped without a word.
    if (!early.empty() && out.command != Command::editor) {
        if (out.command == Command::get)
            error = "--get takes one KEY (give --get again for another), not '" + early.front() + "'";
        else
            error = long_name(out.command == Command::show ? opt_show : opt_check) + " takes no other words, not '" +
                    early.front() + "'";
        return false;
    }
    return true;
}

namespace {

// An 80-column console wraps a line that fills it, so no line of the page is longer.
constexpr size_t kUsageWidth = 79;
// Where the options' descriptions begin.
constexpr size_t kDescriptionColumn = 23;

// `text`'s words filled into lines of at most kUsageWidth columns: the first begins with
// `lead` (padded to `indent`, or on a line of its own when it is longer), the others with
// `indent` blanks.
std::string fill(std::string_view lead, std::string_view text, size_t indent) {
    std::string out, line(lead);
    if (!line.empty() && line.size() + 1 > indent) {
        out = line + "\n";
        line.clear();
    }
    line.resize(indent, ' ');
    bool empty = true;  // no word on `line` yet
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!empty && line.size() + 1 + word.size() > kUsageWidth) {
            out += line + "\n";
            line.assign(indent, ' ');
            empty = true;
        }
        if (!empty) line += ' ';
        line += word;
        empty = false;
    }
    return out + line + "\n";
}

std::string paragraph(std::string_view text) { return fill("", text, 0); }

// One option of the page: its forms as the first column shows them, and what it does.
struct UsageRow {
    const char* forms;
    std::string what;
};

}  // namespace

std::string usage_text() {
    const UsageRow rows[] = {
        {"  /INSTALL", "enter the lister as the BBS's logon event"},
        {"  /UNINSTALL", "put back what each node ran at logon before /INSTALL"},
        {"      --yes", "answer Y to the questions of /INSTALL and /UNINSTALL"},
        {"      --chain", "answer K to /INSTALL's questions: keep each command a node runs and run the lister after it"},
        {"      --show", "print the " + count_word(kSettingCount) + " settings as KEY=VALUE lines"},
        {"      --get KEY", "print the value of one setting (may be given again)"},
        {"      --set KEY=VALUE", "change settings, all or nothing (more KEY=VALUE may follow)"},
        {"      --check", "check the set-up; say what to do about each fault"},
        {"      --bbsdir DIR", "run as if started in DIR"},
        {"      --drive X=DIR", "DOS drive X: stands for DIR (as CANDLYTE_DRIVE_X=DIR)"},
        {"      --charset NAME", "the terminal's character set: utf8, cp437 or ascii"},
        {"      --emulator PROG", "the DOS emulator a 5.x BBS runs the lister through at logon: dosbox, dosemu or a "
                              "path (on Windows a DOSBox's path, which it needs)"},
        {"      --time-limit N", "the seconds it may run at each logon (default 30; not on Windows)"},
        {"  -h, --help, /?", "show this help and exit"},
        {"      --version", "show the version and exit"},
    };
    std::string options;
    for (const UsageRow& row : rows) options += fill(row.forms, row.what, kDescriptionColumn);
    return "Usage: candlyte-config [OPTION]... [/INSTALL | /UNINSTALL]\n" +
           paragraph("Set up Candlyte, the birthday lister for WWIV: its settings in the [Candlyte] section of "
                     "WWIV.INI, and its logon event. Run it in the BBS's main directory, the one that holds "
                     "CONFIG.DAT. Without a command the full-screen editor starts.") +
           "\n" + options + "\n" +
           paragraph("Long options may be shortened while they name one option alone; -- ends them. /INSTALL "
                     "cannot be given with --show, --get, --set or --check.") +
           "\n" + key_list("Keys (in any letter case):", kUsageWidth) + "\n" +
           paragraph("Exit status: 0 done, or every check passed; 1 a file could not be read or written, a "
                     "setting is invalid, a check failed, /INSTALL installed nothing, or the output could not be "
                     "written; 2 a usage error.") +
           "\n" + paragraph(std::string("Environment: ") + platform::help_environment() + ".") +
           paragraph(platform::help_manual());
}

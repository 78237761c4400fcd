// SPDX-License-Identifier: Apache-2.0
#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/skip.h"

namespace {

struct Parsed {
    bool ok = false;
    std::string error;
    Options options;
};

// argv[0] first, as the program is given it.
Parsed parse(const std::vector<const char*>& args) {
    Parsed p;
    p.ok = parse_options(static_cast<int>(args.size()), args.data(), p.options, p.error);
    return p;
}

using Settings = std::vector<std::pair<std::string, std::string>>;

// Every form the command line takes: the command, /INSTALL, the keys and settings in their
// order, and the one-line message of each usage error. The table runs through one process,
// so every call also shows that the parser starts afresh.
TEST(Options, FormsAndMessages) {
    struct Case {
        std::vector<const char*> args;
        Command command;
        bool install;
        std::vector<std::string> get_keys;
        Settings settings;
        std::string error;  // non-empty: a usage error with this message
    };
    const Case cases[] = {
        {{"candlyte-config"}, Command::editor, false, {}, {}, ""},
        // The DOS program's own argument: whole, in any letter case and position, once.
        {{"candlyte-config", "/install"}, Command::editor, true, {}, {}, ""},
        {{"candlyte-config", "--yes", "/InStAlL", "/INSTALL"}, Command::editor, true, {}, {}, ""},
        {{"/INSTALL"}, Command::editor, false, {}, {}, ""},  // argument 0 is never examined
        {{"candlyte-config", "/INSTALLX", "INSTALL", "/X", "word"}, Command::editor, false, {}, {}, ""},
        {{"candlyte-config", "/?"}, Command::help, false, {}, {}, ""},
        {{"candlyte-config", "-h"}, Command::help, false, {}, {}, ""},
        {{"candlyte-config", "--version", "--help"}, Command::help, false, {}, {}, ""},
        {{"candlyte-config", "/INSTALL", "--help"}, Command::help, true, {}, {}, ""},
        // Help and the version win over whatever else the line holds, a usage error included.
        {{"candlyte-config", "--help", "--show"}, Command::help, false, {}, {}, ""},
        {{"candlyte-config", "--help", "--set", "BAD=1"}, Command::help, false, {}, {}, ""},
        {{"candlyte-config", "--show", "--get", "NOPE", "-h"}, Command::help, false, {}, {}, ""},
        {{"candlyte-config", "--set", "HEADER_STYLE=1", "stray", "--", "/?"}, Command::help, false, {}, {{"HEADER_STYLE", "1"}}, ""},
        {{"candlyte-config", "--bogus", "--version", "--get"}, Command::version, false, {}, {}, ""},
        {{"candlyte-config", "--check", "/INSTALL", "--vers"}, Command::version, true, {}, {}, ""},
        // Long options whole, abbreviated, and with their values in either form.
        {{"candlyte-config", "--sh"}, Command::show, false, {}, {}, ""},
        {{"candlyte-config", "--che"}, Command::check, false, {}, {}, ""},
        {{"candlyte-config", "--get=clear_screen"}, Command::get, false, {"CLEAR_SCREEN"}, {}, ""},
        {{"candlyte-config", "--get", "header_style", "--g", "ASCII_PATH"}, Command::get, false,
         {"HEADER_STYLE", "ASCII_PATH"}, {}, ""},
        {{"candlyte-config", "--set", "clear_screen=No", "header_style=4", "CLEAR_SCREEN=Yes"}, Command::set, false, {},
         {{"CLEAR_SCREEN", "No"}, {"HEADER_STYLE", "4"}, {"CLEAR_SCREEN", "Yes"}}, ""},
        {{"candlyte-config", "--set=today_opts=B", "--se", "ANSI_PATH="}, Command::set, false, {},
         {{"TODAY_OPTS", "B"}, {"ANSI_PATH", ""}}, ""},
        // Settings are the command's words wherever they stand, in their order.
        {{"candlyte-config", "HEADER_STYLE=2", "--set", "CLEAR_SCREEN=No", "--yes", "PAUSE_SCREEN=No"}, Command::set,
         false, {}, {{"HEADER_STYLE", "2"}, {"CLEAR_SCREEN", "No"}, {"PAUSE_SCREEN", "No"}}, ""},
        // A command takes no stray words: they would be dropped without a word.
        {{"candlyte-config", "--show", "HEADER_STYLE=2"}, Command::show, false, {}, {},
         "--show takes no other words, not 'HEADER_STYLE=2'"},
        {{"candlyte-config", "--get", "HEADER_STYLE", "CLEAR_SCREEN"}, Command::get, false, {}, {},
         "--get takes one KEY (give --get again for another), not 'CLEAR_SCREEN'"},
        {{"candlyte-config", "word", "--get", "HEADER_STYLE", "--", "HEADER_STYLE=9"}, Command::get, false, {}, {},
         "--get takes one KEY (give --get again for another), not 'word'"},
        {{"candlyte-config", "--check", "/X"}, Command::check, false, {}, {}, "--check takes no other words, not '/X'"},
        // "--" ends the options: what follows is words only.
        {{"candlyte-config", "--", "--show"}, Command::editor, false, {}, {}, ""},
        {{"candlyte-config", "--set", "HEADER_STYLE=2", "--", "CLEAR_SCREEN=No"}, Command::set, false, {},
         {{"HEADER_STYLE", "2"}, {"CLEAR_SCREEN", "No"}}, ""},
        {{"candlyte-config", "--set", "HEADER_STYLE=2", "--", "--show"}, Command::set, false, {}, {},
         "--set takes KEY=VALUE, not '--show'"},
        {{"candlyte-config", "--", "/INSTALL"}, Command::editor, true, {}, {}, ""},
        // --set is all or nothing: a word that is no setting is refused, not left out.
        {{"candlyte-config", "--set", "HEADER_STYLE=3", "CLEAR_SCREEN", "No"}, Command::set, false, {}, {},
         "--set takes KEY=VALUE, not 'CLEAR_SCREEN'"},
        {{"candlyte-config", "stray", "--set", "HEADER_STYLE=3"}, Command::set, false, {}, {},
         "--set takes KEY=VALUE, not 'stray'"},
        {{"candlyte-config", "--set", "CLEAR_SCREEN"}, Command::set, false, {}, {}, "--set takes KEY=VALUE, not 'CLEAR_SCREEN'"},
        {{"candlyte-config", "--set", "NOPE=1"}, Command::set, false, {}, {}, "unknown setting 'NOPE'"},
        // /INSTALL beside a command would be dropped without a word.
        {{"candlyte-config", "/INSTALL", "--show"}, Command::show, true, {}, {}, "/INSTALL cannot be given with --show"},
        {{"candlyte-config", "--get", "HEADER_STYLE", "/install"}, Command::get, true, {}, {},
         "/INSTALL cannot be given with --get"},
        {{"candlyte-config", "--set", "HEADER_STYLE=2", "/INSTALL"}, Command::set, true, {}, {},
         "/INSTALL cannot be given with --set"},
        {{"candlyte-config", "--check", "--", "/Install"}, Command::check, true, {}, {},
         "/INSTALL cannot be given with --check"},
        // The messages.
        {{"candlyte-config", "--bogus=1"}, Command::editor, false, {}, {}, "unrecognized option '--bogus'"},
        {{"candlyte-config", "--s"}, Command::editor, false, {}, {},
         "option '--s' is ambiguous; possibilities: '--show' '--set'"},
        {{"candlyte-config", "-x"}, Command::editor, false, {}, {}, "invalid option -- 'x'"},
        {{"candlyte-config", "--get"}, Command::editor, false, {}, {}, "option '--get' needs a value"},
        {{"candlyte-config", "--bb"}, Command::editor, false, {}, {}, "option '--bbsdir' needs a value"},
        {{"candlyte-config", "--bbsdir="}, Command::editor, false, {}, {}, "option '--bbsdir' needs a directory"},
        {{"candlyte-config", "--he=x"}, Command::editor, false, {}, {}, "option '--help' takes no value"},
        {{"candlyte-config", "--show=1"}, Command::editor, false, {}, {}, "option '--show' takes no value"},
        {{"candlyte-config", "--get", "NOPE"}, Command::get, false, {}, {}, "unknown setting 'NOPE'"},
        {{"candlyte-config", "--show", "--get", "X"}, Command::show, false, {}, {},
         "only one of --show, --get, --set and --check may be given (--get)"},
        {{"candlyte-config", "--drive", "Q"}, Command::editor, false, {}, {},
         "--drive takes X=DIR (a drive letter and a directory), not 'Q'"},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        const Parsed p = parse(c.args);
        EXPECT_EQ(p.ok, c.error.empty());
        EXPECT_EQ(p.error, c.error);
        if (!p.ok) continue;
        EXPECT_EQ(p.options.command, c.command);
        EXPECT_EQ(p.options.install, c.install);
        EXPECT_EQ(p.options.get_keys, c.get_keys);
        EXPECT_EQ(p.options.settings, c.settings);
    }
}

// The values of the other options, and the arguments left as they were given.
TEST(Options, ValuesAndArgumentsUntouched) {
    std::vector<const char*> args{"candlyte-config", "--bbsdir", "/srv/bbs", "word", "--drive=c=/srv/dos",
                                  "--dr",            "D=/d",     "--charset=ascii", "--yes"};
    const std::vector<const char*> given = args;
    const Parsed p = parse(args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.bbs_dir, "/srv/bbs");
    EXPECT_EQ(p.options.drives, (std::vector<std::pair<char, std::string>>{{'C', "/srv/dos"}, {'D', "/d"}}));
    EXPECT_EQ(p.options.charset, "ascii");
    EXPECT_TRUE(p.options.yes);
    EXPECT_EQ(args, given);
}

// The usage page in an 80-column console (which wraps a line that fills it): every line
// within 79 columns, each option's description where the others begin, and only what
// applies on the system it runs on.
TEST(Usage, FitsAnEightyColumnConsoleAndNamesWhatAppliesHere) {
    const std::string page = usage_text();
    std::istringstream lines(page);
    std::string line;
    int options = 0;
    while (std::getline(lines, line)) {
        EXPECT_LE(line.size(), 79u) << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
        EXPECT_TRUE(line.empty() || line.back() != ' ') << "'" << line << "'";
        const size_t first = line.find_first_not_of(' ');
        if (first != std::string::npos && first >= 2 && first < 22 && (line[first] == '-' || line[first] == '/')) {
            ++options;
            // The description begins in column 24; forms too long for the first column stand
            // on a line of their own, the description under it.
            const size_t gap = line.find("  ", first);
            if (gap != std::string::npos) EXPECT_EQ(line.find_first_not_of(' ', gap), 23u) << line;
            else EXPECT_GT(line.size(), 21u) << line;
        }
    }
    EXPECT_GE(options, 11) << page;
    EXPECT_EQ(page.rfind("Usage: candlyte-config [OPTION]... [/INSTALL | /UNINSTALL]\n", 0), 0u) << page;
    const struct {
        const char* text;
        bool on_linux, on_windows;
    } mentions[] = {
        {"candlyte-config(1)", true, false},
        {"candlyte-config.txt", false, true},
        {"TERM", true, false},
        {"ESCDELAY", true, false},
        {"NO_COLOR", true, true},
        {"CANDLYTE_CHARSET", true, true},
        {"CANDLYTE_DRIVE_X", true, true},
    };
    for (const auto& m : mentions)
        EXPECT_EQ(page.find(m.text) != std::string::npos, kOnWindows ? m.on_windows : m.on_linux) << m.text;
}

}  // namespace

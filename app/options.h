// SPDX-License-Identifier: Apache-2.0
// The command line: GNU-style long options beside the DOS program's own "/INSTALL" and "/?".
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class Command {
    editor,   // no command: the editor (or /INSTALL), as the DOS program ran
    help,     // --help, -h, /?
    version,  // --version
    show,     // --show
    get,      // --get KEY (may be given again)
    set,      // --set KEY=VALUE ...
    check,    // --check
};

struct Options {
    Command command = Command::editor;
    bool install = false;  // /INSTALL, in any position and letter case
    bool uninstall = false;  // /UNINSTALL, the same way
    bool chain = false;    // --chain
    bool yes = false;      // --yes
    std::vector<std::string> get_keys;                           // --get, in the order given
    std::vector<std::pair<std::string, std::string>> settings;  // --set, in the order given
    std::string bbs_dir;                                       // --bbsdir
    std::vector<std::pair<char, std::string>> drives;           // --drive X=DIR
    std::string charset;                                       // --charset
    std::string emulator;                                      // --emulator NAME|PATH
    int time_limit = 0;                                        // --time-limit SECONDS; 0 not given
};

// Reads the arguments after the program's name (argv is not changed). On a usage error
// returns false with `error` saying what is wrong (one line, without the program's name).
// Options are those of the usage page, in unambiguous abbreviations too, until a "--".
// The other words: "/INSTALL" (compared whole, in any letter case) and "/?" are the DOS
// program's; in a --set command every other word is a KEY=VALUE setting (one that is not is
// an error, since --set is all or nothing); beside another command every other word is an
// error; without a command they are ignored, as the DOS program ignored them. Help and the
// version are given whatever else the line holds, errors included.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);

// The usage page, as --help prints it.
std::string usage_text();

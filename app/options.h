// SPDX-License-Identifier: Apache-2.0
// The command line: GNU-style long options beside the DOS program's own "/INSTALL".
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class Command {
    editor,   // no command: the editor (or /INSTALL), as the DOS program ran
    help,     // --help, -h, /?
    version,  // --version
    show,     // --show
    get,      // --get KEY
    set,      // --set KEY=VALUE ...
    check,    // --check
};

struct Options {
    Command command = Command::editor;
    bool yes = false;      // --yes
    std::string get_key;
    std::vector<std::pair<std::string, std::string>> settings;  // --set, in the order given
    std::string bbs_dir;                                       // --bbsdir
    std::vector<std::pair<char, std::string>> drives;           // --drive X=DIR
    std::string charset;                                       // --charset
};

// Reads the arguments after the program's name. On a usage error returns false with
// `error` saying what is wrong (one line, without the program's name). Arguments that begin
// with neither "--" nor "/" are ignored, as are "/" arguments other than /? (the DOS program
// looked at nothing else; /INSTALL is the start-up's, which reads it from the arguments
// itself); after --set, arguments of the form KEY=VALUE are further settings.
bool parse_options(int argc, const char* const* argv, Options& out, std::string& error);

// The usage page, as --help prints it.
std::string usage_text();

// SPDX-License-Identifier: Apache-2.0
// The command line's words as the program takes them: in the bytes the BBS's files use, so
// that a name typed on the command line is the name a file of the tree has.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's name and its arguments, in order. On Linux the words as the shell gave them.
// On Windows read from the wide command line (what the console or a batch file typed,
// whatever the C runtime's own code page) and turned into the OEM code page, as DOS names
// are; a word with a character the code page cannot hold gives false and `error` says which
// (one line, without the program's name).
bool program_arguments(int argc, char** argv, std::vector<std::string>& words, std::string& error);

}  // namespace platform

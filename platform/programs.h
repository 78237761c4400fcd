// SPDX-License-Identifier: Apache-2.0
// Finding a program to be run by name, as a shell finds it.
#pragma once

#include <string>

namespace platform {

// The absolute path of an executable file for `name`: a name with a directory part
// ("/usr/bin/dosbox", "./bin/dosbox") is that file, made absolute against the current
// directory; a bare name is looked for in each directory of PATH in turn (never in the
// current directory, as a shell does not). "" when there is none.
std::string find_program(const std::string& name);

}  // namespace platform

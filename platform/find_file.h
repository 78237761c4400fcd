// SPDX-License-Identifier: Apache-2.0
// Finding files by their DOS names: in the current directory (through the DOS name
// resolution, so case does not matter) and along PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// True when the DOS name resolves to a regular file (not a directory, FIFO or device).
bool regular_file_exists(std::string_view dos_name);

// True when the DOS name resolves to a directory.
bool directory_exists(std::string_view dos_name);

// True when the DOS name is a directory that can be entered: tried by changing into it, and
// the current directory put back. Without knowing the current directory it answers false.
bool can_enter_directory(std::string_view dos_name);

// True when the DOS name is a directory in which the current user may create files.
bool directory_writable(std::string_view dos_name);

// Looks for a file in the current directory, then in each directory of PATH (split at
// ':', on Windows ';'), in order. Yields the path under which it was found: the name as given when it is in
// the current directory, the host path in a PATH directory.
std::optional<std::string> find_on_path(const char* name);

}  // namespace platform

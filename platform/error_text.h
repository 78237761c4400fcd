// SPDX-License-Identifier: Apache-2.0
// System errors in words, for console lines and messages: the one place where an error
// number becomes text. Callers build their sentence around what these give.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The system's text for an error number, starting with a small letter ("no space left on
// device", "permission denied", "read-only file system"); for EBUSY (a sharing violation:
// another program's lock, or on Windows its share mode) "another program is using it".
std::string error_text(int error);

// Why a file could not be opened (for reading, or for writing), in words for a console line:
// "it is a directory", "it is not a regular file", "it is a symbolic link to a missing
// file", "no drive mapping covers it", the text of `error` when it names the cause itself
// ("no space left on device", "read-only file system"), and otherwise what a second open
// without a lock finds: "another program is using it" when that open succeeds (the lock was
// refused for longer than the retries last), or that open's own error ("permission denied").
std::string describe_open_failure(std::string_view dos_name, bool for_writing, int error);

}  // namespace platform

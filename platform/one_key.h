// SPDX-License-Identifier: Apache-2.0
// The one key a question of the start-up phase reads, without echo.
#pragma once

namespace platform {

// Reads one key from `fd`. On a terminal the line discipline is switched off for the one
// read and put back exactly as it was, and the key's first byte is returned (on the Windows
// console, the key's first DOS code: 27 for Esc, 0 for an extended key); Ctrl-C still ends
// the program. From a pipe or a file, the next byte. Returns -1 at the end of input.
int read_one_key(int fd);

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
// Text written to standard output or error so that it reads there as it was typed.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

// Writes `n` bytes of text (the BBS's code page, "\n" line ends) to `stream` and flushes it;
// false when they did not all arrive (errno says why). On Linux the bytes as they are. On
// Windows, where the stream is a console, the text is turned from the OEM code page into the
// console's characters (WriteConsoleW, CR LF line ends), so that an Ä shows as Ä whatever
// code page the console has; redirected to a file or a pipe, the bytes as they are.
bool write_console_stream(std::FILE* stream, const char* text, size_t n);

}  // namespace platform

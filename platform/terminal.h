// SPDX-License-Identifier: Apache-2.0
// The real terminal as the program's display: raw mode with signals off, the alternate
// screen, code page 437 glyphs (as UTF-8, as the codes themselves, or as ASCII), PC
// colours, and the keys decoded into DOS key codes.
#pragma once

#include <memory>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"

namespace platform {

// True when standard input and standard output are both terminals.
bool terminal_available();

// Takes over the terminal and returns the display standing on it, showing `charset`
// (see terminal_charset.h for the choice); the terminal is given back as it was found
// when the display is destroyed, and on every fatal signal. Returns nullptr with `error`
// set when the terminal cannot be used.
std::unique_ptr<Display> open_terminal_display(Charset charset, std::string& error);

// The same with the character set chosen from the environment alone (no command-line
// choice); fails also when CANDLYTE_CHARSET names no character set.
std::unique_ptr<Display> open_terminal_display(std::string& error);

}  // namespace platform

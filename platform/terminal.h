// The real terminal as the program's display: raw mode with signals off, the alternate
// screen, code page 437 glyphs, PC colours, and the keys decoded into DOS key codes.
#pragma once

#include <memory>
#include <string>

#include "platform/display.h"

namespace platform {

// True when standard input and standard output are both terminals.
bool terminal_available();

// Takes over the terminal and returns the display standing on it; the terminal is given
// back as it was found when the display is destroyed, and on every fatal signal. Returns
// nullptr with `error` set when the terminal cannot be used.
std::unique_ptr<Display> open_terminal_display(std::string& error);

}  // namespace platform

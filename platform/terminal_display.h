// SPDX-License-Identifier: Apache-2.0
// The terminal display with its inputs spelled out, so tests can run it on a
// pseudo-terminal with a chosen terminal type.
#pragma once

#include <memory>
#include <string>

#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/key_decoder.h"

namespace platform {

struct TerminalSettings {
    int in_fd = 0;
    int out_fd = 1;
    std::string term;                          // TERM ("": the built-in ANSI profile)
    bool no_color = false;                     // NO_COLOR set and not empty: monochrome (mode 7)
    int esc_delay_ms = kDefaultEscDelayMs;     // ESCDELAY
    Charset charset = Charset::utf8;           // what the terminal shows, and what its keys send
};

// TERM, NO_COLOR and ESCDELAY from the environment; standard input and output.
TerminalSettings terminal_settings_from_environment(Charset charset);

std::unique_ptr<Display> open_terminal_display(const TerminalSettings& settings, std::string& error);

}  // namespace platform

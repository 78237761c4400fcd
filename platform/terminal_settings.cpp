// SPDX-License-Identifier: Apache-2.0
// What the environment says about the terminal, read the same way on every system.
#include <cstdlib>

#include "platform/key_decoder.h"
#include "platform/terminal_display.h"

namespace platform {

TerminalSettings terminal_settings_from_environment(Charset charset) {
    TerminalSettings s;
    s.charset = charset;
    const char* term = std::getenv("TERM");
    s.term = term != nullptr ? term : "";
    const char* no_color = std::getenv("NO_COLOR");
    s.no_color = no_color != nullptr && *no_color != '\0';
    s.esc_delay_ms = esc_delay_ms(std::getenv("ESCDELAY"));
    return s;
}

}  // namespace platform

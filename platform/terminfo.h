// The few terminfo capabilities the terminal display needs.
#pragma once

#include <string>

namespace platform {

struct TerminalCaps {
    std::string smcup;  // enter the alternate screen (empty: the terminal has none)
    std::string rmcup;
    std::string civis;  // hide the cursor
    std::string cnorm;  // show it again
    std::string smkx;   // keypad mode on
    std::string rmkx;
    std::string bel;    // the bell
    int colors = 8;     // 0 when the terminal shows none
};

// Reads the entry of terminal type `term` (terminfo padding removed). A type that terminfo
// does not know is taken as an ANSI terminal with 8 colours. Fails with `error` when the
// type cannot show a full screen: unset, "dumb", or no ANSI cursor addressing.
bool read_terminal_caps(const std::string& term, int fd, TerminalCaps& caps, std::string& error);

}  // namespace platform

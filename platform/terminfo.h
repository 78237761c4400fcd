// SPDX-License-Identifier: Apache-2.0
// The few terminfo capabilities the terminal display needs.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct TerminalCaps {
    std::string smcup;  // enter the alternate screen (empty: the terminal has none)
    std::string rmcup;
    std::string civis;  // hide the cursor (empty: it cannot be hidden)
    std::string cnorm;  // show it again
    std::string smkx;   // cursor keys mode on (the keypad itself is left numeric)
    std::string rmkx;
    std::string bel;    // the bell
    int colors = 8;     // 0 when the terminal shows none
    // The built-in ANSI profile: only what every BBS client understands (cursor position,
    // erase, SGR 0/1/5/7 and 30-37/40-47), no terminfo.
    bool plain_ansi = false;
};

// True for a terminal type naming a PC or BBS ANSI terminal (ansi, ansi-bbs, pcansi,
// ansi.sys, syncterm, netrunner and their variants): one that shows code page 437.
bool is_pc_ansi_terminal(std::string_view term);

// The built-in ANSI profile, for a terminal whose type is not set.
TerminalCaps plain_ansi_caps();

// Reads the entry of terminal type `term` (terminfo padding removed). Without a type, or
// a PC/BBS ANSI type that terminfo does not know, the built-in ANSI profile; any other
// type that terminfo does not know is taken as an xterm-like ANSI terminal with 8
// colours. Fails with `error` when the type cannot show a full screen: "dumb", or no ANSI
// cursor addressing.
bool read_terminal_caps(const std::string& term, int fd, TerminalCaps& caps, std::string& error);

}  // namespace platform

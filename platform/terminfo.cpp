// SPDX-License-Identifier: Apache-2.0
#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cctype>

namespace platform {
namespace {

// A string capability without terminfo's delay padding ("$<5>"), or "" when absent.
std::string cap(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = s; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = p + 2;
            while (*q && *q != '>') ++q;
            if (*q == '>') {
                p = q;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// Application keypad mode (DECKPAM, "ESC =") taken out: in it the keypad's digits send the
// same bytes as the vt100 family's and the BBS clients' F5-F10.
std::string without_keypad_mode(std::string s) {
    for (size_t at = s.find("\x1b="); at != std::string::npos; at = s.find("\x1b=", at)) s.erase(at, 2);
    return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

bool is_pc_ansi_terminal(std::string_view term) {
    std::string t;
    for (char c : term) t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // "ansi" alone or with a variant suffix (ansi-bbs, ansi-m, ansi.sys, ansi80x25...), but
    // not other names that merely begin with the letters.
    if (t == "ansi" || starts_with(t, "ansi-") || starts_with(t, "ansi.") || starts_with(t, "ansi80x") ||
        t == "ansis")
        return true;
    for (std::string_view family : {"pcansi", "syncterm", "netrunner"})
        if (starts_with(t, family)) return true;
    return false;
}

TerminalCaps plain_ansi_caps() {
    TerminalCaps caps;
    caps.bel = '\a';
    caps.colors = 8;
    caps.plain_ansi = true;
    return caps;
}

bool read_terminal_caps(const std::string& term, int fd, TerminalCaps& caps, std::string& error) {
    if (term.empty()) {
        caps = plain_ansi_caps();
        return true;
    }
    if (term == "dumb") {
        error = "the terminal type \"dumb\" cannot show a full screen";
        return false;
    }
    caps = TerminalCaps{};
    int status = 0;
    if (setupterm(term.c_str(), fd, &status) != OK || status != 1) {
        if (is_pc_ansi_terminal(term)) {
            caps = plain_ansi_caps();
            return true;
        }
        // Not in terminfo: every other terminal the program is meant for speaks xterm's ANSI.
        caps.smcup = "\x1b[?1049h";
        caps.rmcup = "\x1b[?1049l";
        caps.civis = "\x1b[?25l";
        caps.cnorm = "\x1b[?25h";
        caps.bel = '\a';
        caps.colors = 8;
        return true;
    }
    const std::string cup = cap("cup");
    caps.smcup = cap("smcup");
    caps.rmcup = cap("rmcup");
    caps.civis = cap("civis");
    caps.cnorm = cap("cnorm");
    caps.smkx = without_keypad_mode(cap("smkx"));
    caps.rmkx = cap("rmkx");
    caps.bel = cap("bel");
    const int colors = tigetnum(const_cast<char*>("colors"));
    caps.colors = colors > 0 ? colors : 0;
    del_curterm(cur_term);
    if (cup.compare(0, 2, "\x1b[") != 0) {
        error = "the terminal type \"" + term + "\" has no ANSI cursor addressing";
        return false;
    }
    return true;
}

}  // namespace platform

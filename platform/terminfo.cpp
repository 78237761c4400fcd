#include "platform/terminfo.h"

#include <curses.h>
#include <term.h>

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

}  // namespace

bool read_terminal_caps(const std::string& term, int fd, TerminalCaps& caps, std::string& error) {
    if (term.empty() || term == "dumb") {
        error = term.empty() ? "the terminal type (TERM) is not set" : "the terminal type \"dumb\" cannot show a full screen";
        return false;
    }
    caps = TerminalCaps{};
    int status = 0;
    if (setupterm(term.c_str(), fd, &status) != OK || status != 1) {
        // Not in terminfo: every terminal the program is meant for speaks ANSI.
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
    caps.smkx = cap("smkx");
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

// SPDX-License-Identifier: Apache-2.0
// Windows has no terminfo database: every terminal type is unknown to it, so a type given
// in TERM falls back to the built-in ANSI profiles (the console display itself needs none).
#pragma once

#include <curses.h>

typedef struct TERMINAL TERMINAL;
inline TERMINAL* cur_term = nullptr;
inline int setupterm(const char*, int, int* status) {
    if (status != nullptr) *status = 0;
    return ERR;
}
inline char* tigetstr(const char*) { return nullptr; }
inline int tigetnum(const char*) { return -2; }
inline int del_curterm(TERMINAL*) { return OK; }

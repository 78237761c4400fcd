// SPDX-License-Identifier: Apache-2.0
// Which character set the terminal shows, chosen once at start.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform {

// A character set's name as the sysop gives it: "utf8" (or "utf-8"), "cp437" (or "ibm437",
// "437"), "ascii", in any letter case. False for anything else.
bool parse_charset(std::string_view name, Charset& out);

// The names parse_charset() takes, for messages: "utf8, cp437 or ascii".
extern const char* const kCharsetNames;

// What the choice is made from.
struct CharsetSources {
    std::string option;    // the command line's choice; empty: none
    std::string variable;  // CANDLYTE_CHARSET; empty: not set
    std::string codeset;   // the locale's character set, as nl_langinfo(CODESET) names it
    std::string term;      // TERM
};

// The option as given, and the rest from the environment.
CharsetSources charset_sources_from_environment(const std::string& option = {});

// The character set of the locale the environment asks for (LC_ALL, LC_CTYPE, LANG),
// whatever locale the program itself runs in: "UTF-8", "ANSI_X3.4-1968" for the C
// locale... A locale that is not installed is read from its name ("en_US.IBM437").
std::string locale_codeset();

// The first of: the option; CANDLYTE_CHARSET; UTF-8 for a UTF-8 locale; code page 437
// for a CP437/IBM437 locale, or for a PC/BBS ANSI terminal type with a locale that is
// not UTF-8; UTF-8 otherwise. False with `error` when the option or the variable names no
// character set.
bool choose_charset(const CharsetSources& sources, Charset& out, std::string& error);

}  // namespace platform

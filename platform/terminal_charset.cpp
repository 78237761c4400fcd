// SPDX-License-Identifier: Apache-2.0
#include "platform/terminal_charset.h"

#include <langinfo.h>

#include <cctype>
#include <clocale>
#include <cstdlib>

#include "platform/terminfo.h"

namespace platform {
namespace {

// Upper case, without the '-' and '_' that spellings of one name differ by.
std::string normalised(std::string_view name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_') out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool is_utf8(const std::string& codeset) { return normalised(codeset) == "UTF8"; }

bool is_cp437(const std::string& codeset) {
    const std::string n = normalised(codeset);
    return n == "CP437" || n == "IBM437" || n == "437";
}

std::string getenv_string(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// The character set part of a locale name: "en_US.UTF-8@euro" gives "UTF-8".
std::string codeset_of_name(const std::string& locale) {
    const size_t dot = locale.find('.');
    if (dot == std::string::npos) return {};
    return locale.substr(dot + 1, locale.find('@', dot) - dot - 1);
}

}  // namespace

const char* const kCharsetNames = "utf8, cp437 or ascii";

bool parse_charset(std::string_view name, Charset& out) {
    const std::string n = normalised(name);
    if (n == "UTF8") {
        out = Charset::utf8;
    } else if (n == "CP437" || n == "IBM437" || n == "437") {
        out = Charset::cp437;
    } else if (n == "ASCII") {
        out = Charset::ascii;
    } else {
        return false;
    }
    return true;
}

std::string locale_codeset() {
    // The program runs in the C locale; look at the one the environment names, then put
    // the program's back.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current != nullptr ? current : "C";
    std::string codeset;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        const char* cs = nl_langinfo(CODESET);
        codeset = cs != nullptr ? cs : "";
        std::setlocale(LC_CTYPE, saved.c_str());
        return codeset;
    }
    // Not installed here (a CP437 locale rarely is): its name still says what the
    // terminal shows. The first variable set decides, as for setlocale.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const std::string value = getenv_string(var);
        if (!value.empty()) return codeset_of_name(value);
    }
    return {};
}

CharsetSources charset_sources_from_environment(const std::string& option) {
    CharsetSources s;
    s.option = option;
    s.variable = getenv_string("CANDLYTE_CHARSET");
    s.codeset = locale_codeset();
    s.term = getenv_string("TERM");
    return s;
}

bool choose_charset(const CharsetSources& sources, Charset& out, std::string& error) {
    if (!sources.option.empty()) {
        if (parse_charset(sources.option, out)) return true;
        error = "unknown character set \"" + sources.option + "\" (use " + kCharsetNames + ")";
        return false;
    }
    if (!sources.variable.empty()) {
        if (parse_charset(sources.variable, out)) return true;
        error = "CANDLYTE_CHARSET names an unknown character set, \"" + sources.variable + "\" (use " +
                kCharsetNames + ")";
        return false;
    }
    if (is_utf8(sources.codeset)) {
        out = Charset::utf8;
    } else if (is_cp437(sources.codeset) || is_pc_ansi_terminal(sources.term)) {
        out = Charset::cp437;
    } else {
        out = Charset::utf8;  // as before: most terminals today show UTF-8 whatever the locale
    }
    return true;
}

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
// The settings stage: the [Candlyte] section's thirteen key lines, loading them with the "$"
// substitution, validation with its console lines, storing them back, and converting an old
// CANDLYTE.CFG into the section.
#include "driver/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dosenv/shared_file.h"
#include "driver/host_tree.h"
#include "driver/session.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/os.h"

const char* const default_settings_lines[] = {
    "ASCII_PATH          =$",
    "ANSI_PATH           =$",
    "TODAY_PATH          =",
    "TODAY_OPTS          =",
    "CLEAR_SCREEN        =Yes",
    "PAUSE_SCREEN        =Yes",
    "ALLOW_ABORT         =Yes",
    "SHOW_ONLY_ONCE      =No",
    "SAVE_BLANK_LISTS    =No",
    "SHOW_BLANK_LISTS    =No",
    "ADD_USER_NUMBERS    =No",
    "HEADER_STYLE        =1",
    "LIST_COLORS         =3,2,5,7,1,2,1",
    nullptr,
};

const char default_list_colors[7] = {'3', '2', '5', '7', '1', '2', '1'};

const char* const settings_keys[13] = {
    "ASCII_PATH",   "ANSI_PATH",      "TODAY_PATH",       "TODAY_OPTS",       "CLEAR_SCREEN",
    "PAUSE_SCREEN", "ALLOW_ABORT",    "SHOW_ONLY_ONCE",   "SAVE_BLANK_LISTS", "SHOW_BLANK_LISTS",
    "ADD_USER_NUMBERS", "HEADER_STYLE", "LIST_COLORS",
};

namespace {

// A stored key line holds at most 81 characters, 21 of them the padded key and "=": a longer
// value could not be written back whole, so it is refused where it is read, never cut.
constexpr size_t kStoredLineMax = 81;
constexpr size_t kKeyColumns = 20;
constexpr size_t kPathMax = kStoredLineMax - kKeyColumns - 1;
constexpr size_t kTodayOptsMax = sizeof(ListerSettings::today_opts) - 1;
static_assert(kPathMax < sizeof(ListerSettings::ascii_path));

const char* const kLegacyFile = "CANDLYTE.CFG";

template <size_t N>
void copy_text(char (&dst)[N], std::string_view src) {
    const size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// A field's text up to its terminator, never past the field.
template <size_t N>
std::string_view text_of(const char (&src)[N]) {
    return {src, strnlen(src, N)};
}

// The key left-aligned in 20 columns, "=", the value.
std::string key_line(const char* key, std::string_view value) {
    std::string line = key;
    if (line.size() < kKeyColumns) line.resize(kKeyColumns, ' ');
    line += '=';
    line += value;
    return line;
}

void report_entry(const char* file, const char* key, const std::string& requirement) {
    platform::console_printf("\n%s entry for %s must contain %s\n", file, key, requirement.c_str());
}

std::string path_requirement() { return "a path of at most " + std::to_string(kPathMax) + " characters."; }

std::string today_opts_requirement() {
    return "at most " + std::to_string(kTodayOptsMax) + " letters from B,D,H,I,R,S.";
}

bool is_flag(char c) { return c == 'Y' || c == 'N'; }

const char* yes_no(char flag) { return (flag == 'Y' || flag == 'y') ? "Yes" : "No"; }

// Leading white space, one sign, digits up to the first other character; no digits give 0.
// Values beyond the 16-bit range are held at its ends, so they fail the range check instead
// of wrapping round into it.
int16_t parse_header_style(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 100000) v = 100000;
    }
    if (negative) v = -v;
    return static_cast<int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX));
}

// The seven yes/no keys and their fields, in the order they are read and validated.
struct FlagKey {
    const char* key;
    char ListerSettings::*field;
};
constexpr FlagKey kFlagKeys[] = {
    {"CLEAR_SCREEN", &ListerSettings::clear_screen_flag},
    {"PAUSE_SCREEN", &ListerSettings::pause_screen_flag},
    {"ALLOW_ABORT", &ListerSettings::allow_abort_flag},
    {"SAVE_BLANK_LISTS", &ListerSettings::save_blank_lists_flag},
    {"SHOW_BLANK_LISTS", &ListerSettings::show_blank_lists_flag},
    {"ADD_USER_NUMBERS", &ListerSettings::add_user_numbers_flag},
    {"SHOW_ONLY_ONCE", &ListerSettings::show_only_once_flag},
};

// The value of a key in the default lines ("" for a key that has none).
std::string_view default_value(std::string_view key) {
    for (const char* const* d = default_settings_lines; *d != nullptr; ++d) {
        const std::string_view line = *d;
        const size_t eq = line.find('=');
        std::string_view k = line.substr(0, eq);
        while (!k.empty() && k.back() == ' ') k.remove_suffix(1);
        if (k == key) return line.substr(eq + 1);
    }
    return {};
}

// Reads one of the two list paths, where "$" stands for the host's GFILES directory.
bool load_list_path(IniFile& ini, const char* key, const std::string& gfiles_path, char (&field)[100]) {
    const std::string value(ini.get(key));
    field[0] = '\0';
    if (!value.empty() && value[0] == '$') {
        if (gfiles_path.size() > kPathMax) {
            report_entry(kSettingsFile, key,
                         path_requirement() + " The GFILES directory of CONFIG.DAT that \"$\" stands for is longer.");
            return false;
        }
        copy_text(field, gfiles_path);
        // Written back with the section, so the lister reads the real directory.
        ini.set(key_line(key, gfiles_path).c_str());
        return true;
    }
    if (value.size() > kPathMax) {
        report_entry(kSettingsFile, key, path_requirement());
        return false;
    }
    copy_text(field, value);
    return true;
}

// ---- the old settings file ----

// Reads the old file the way its scan format "%s%*c%s%*c%s%*c%c%*c..." did: a word skips white
// space and runs to the next white space, which is left for the separator; every other field
// is the very next character. The first field the input cannot supply ends the scan.
class LegacyScanner {
public:
    explicit LegacyScanner(DosTextReader& in) : in_(in) {}

    // Keeps at most `keep` characters of the word but counts all of them.
    bool word(std::string& out, size_t keep, size_t& length) {
        int c;
        do c = next();
        while (c != EOF && is_space(c));
        if (c == EOF) return fail();
        out.clear();
        length = 0;
        while (c != EOF && !is_space(c)) {
            if (out.size() < keep) out += static_cast<char>(c);
            ++length;
            c = next();
        }
        if (c != EOF) pushed_ = c;
        return true;
    }

    bool character(char& out) {
        const int c = next();
        if (c == EOF) return fail();
        out = static_cast<char>(c);
        return true;
    }

    bool skip() {
        char ignored;
        return character(ignored);
    }

private:
    static bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    int next() {
        if (ended_) return EOF;
        if (pushed_ != EOF) {
            const int c = pushed_;
            pushed_ = EOF;
            return c;
        }
        return in_.get();
    }
    bool fail() {
        ended_ = true;
        return false;
    }

    DosTextReader& in_;
    int pushed_ = EOF;
    bool ended_ = false;
};

struct LegacyPath {
    const char* key;
    char (*field)[100];
    std::string text;
    size_t length = 0;
};

}  // namespace

bool is_flag_setting(std::string_view key) {
    for (const FlagKey& f : kFlagKeys)
        if (key == f.key) return true;
    return false;
}

std::string gfiles_path(const HostConfig& config) {
    std::string gfiles = config.gfiles_dir();
    if (!gfiles.empty()) gfiles.pop_back();  // its trailing backslash, whatever it is
    return gfiles;
}

int validate_settings(const ListerSettings& s) {
    int faults = 0;
    auto fault = [&faults](const char* key, const char* requirement) {
        report_bad_entry(key, requirement);
        ++faults;
    };
    for (char c : s.list_colors)
        if (c < '0' || c > '9') fault("LIST_COLORS", "a number between 0 and 9.");
    for (char c : text_of(s.today_opts))
        if (std::strchr("BDHIRS", c) == nullptr) fault("TODAY_OPTS", "a letter from B,D,H,I,R,S.");
    for (const FlagKey& f : kFlagKeys)
        if (!is_flag(s.*f.field)) fault(f.key, "a Yes or No.");
    if (s.header_style < 1 || s.header_style > 11) fault("HEADER_STYLE", "a number between 1 and 11.");
    return faults;
}

void report_bad_entry(const char* key, const char* requirement) {
    platform::console_printf("\nWWIV.INI entry for %s must contain %s\n", key, requirement);
}

bool load_settings(IniFile& ini, const HostConfig& config, ListerSettings& saved) {
    bool faulty = false;
    saved = ListerSettings{};

    const std::string gfiles = gfiles_path(config);
    faulty |= !load_list_path(ini, "ASCII_PATH", gfiles, saved.ascii_path);
    faulty |= !load_list_path(ini, "ANSI_PATH", gfiles, saved.ansi_path);

    const std::string today_path(ini.get("TODAY_PATH"));
    if (today_path.size() > kPathMax) {
        report_entry(kSettingsFile, "TODAY_PATH", path_requirement());
        faulty = true;
    } else {
        copy_text(saved.today_path, today_path);
    }
    const std::string today_opts(ini.get("TODAY_OPTS"));
    if (today_opts.size() > kTodayOptsMax) {
        report_entry(kSettingsFile, "TODAY_OPTS", today_opts_requirement());
        faulty = true;
    } else {
        copy_text(saved.today_opts, today_opts);
    }

    for (const FlagKey& f : kFlagKeys) {
        char& flag = saved.*f.field;
        flag = ' ';
        if (ini.is_true(f.key))
            flag = 'Y';
        else if (ini.is_false(f.key))
            flag = 'N';
    }

    saved.header_style = parse_header_style(ini.get("HEADER_STYLE"));

    const std::string_view colors = ini.get("LIST_COLORS");
    for (size_t i = 0; i < sizeof saved.list_colors; ++i)
        saved.list_colors[i] = colors.size() == 13 ? colors[2 * i] : default_list_colors[i];

    if (validate_settings(saved) > 0) faulty = true;
    return !faulty;
}

std::vector<std::string> settings_lines(const ListerSettings& s) {
    // Every value fits its field; a path from elsewhere longer than the line's 60 characters
    // is written whole rather than cut, and then refused by the next load.
    std::string colors;
    for (size_t i = 0; i < sizeof s.list_colors; ++i) {
        if (i > 0) colors += ',';
        colors += s.list_colors[i];
    }
    return {
        key_line("ASCII_PATH", text_of(s.ascii_path)),
        key_line("ANSI_PATH", text_of(s.ansi_path)),
        key_line("TODAY_PATH", text_of(s.today_path)),
        key_line("TODAY_OPTS", text_of(s.today_opts)),
        key_line("CLEAR_SCREEN", yes_no(s.clear_screen_flag)),
        key_line("PAUSE_SCREEN", yes_no(s.pause_screen_flag)),
        key_line("ALLOW_ABORT", yes_no(s.allow_abort_flag)),
        key_line("SHOW_ONLY_ONCE", yes_no(s.show_only_once_flag)),
        key_line("SAVE_BLANK_LISTS", yes_no(s.save_blank_lists_flag)),
        key_line("SHOW_BLANK_LISTS", yes_no(s.show_blank_lists_flag)),
        key_line("ADD_USER_NUMBERS", yes_no(s.add_user_numbers_flag)),
        key_line("HEADER_STYLE", std::to_string(s.header_style)),
        key_line("LIST_COLORS", colors),
    };
}

void store_settings(IniFile& ini, const ListerSettings& s) {
    for (const std::string& line : settings_lines(s)) ini.set(line);
}

void store_changed_settings(IniFile& ini, const ListerSettings& before, const ListerSettings& now) {
    const std::vector<std::string> was = settings_lines(before), is = settings_lines(now);
    for (size_t i = 0; i < is.size(); ++i)
        if (is[i] != was[i]) ini.set(is[i]);
}

std::string setting_text(const ListerSettings& s, std::string_view key) {
    const std::vector<std::string> lines = settings_lines(s);
    for (size_t i = 0; i < std::size(settings_keys); ++i)
        if (key == settings_keys[i]) return lines[i].substr(kKeyColumns + 1);
    return {};
}

bool set_setting(ListerSettings& s, std::string_view key, std::string_view value) {
    auto fault = [key](const std::string& requirement) {
        report_bad_entry(std::string(key).c_str(), requirement.c_str());
        return false;
    };
    char (*path)[100] = key == "ASCII_PATH" ? &s.ascii_path
                        : key == "ANSI_PATH" ? &s.ansi_path
                        : key == "TODAY_PATH" ? &s.today_path
                                              : nullptr;
    if (path != nullptr) {
        // As the path dialogs take a typed path: in upper case, and only an existing
        // directory; empty switches it off. "$" (the GFILES directory) is what the default
        // lines hold for the two list paths.
        std::string p(value);
        for (char& c : p) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (p.size() > kPathMax) return fault(path_requirement());
        const bool gfiles = p == "$" && key != "TODAY_PATH";
        if (!p.empty() && !gfiles && !platform::can_enter_directory(p)) return fault("an existing directory.");
        copy_text(*path, p);
        return true;
    }
    if (key == "TODAY_OPTS") {
        if (value.size() > kTodayOptsMax) return fault(today_opts_requirement());
        bool ok = true;
        for (char c : value)
            if (std::strchr("BDHIRS", c) == nullptr || c == '\0') ok = fault("a letter from B,D,H,I,R,S.");
        if (ok) copy_text(s.today_opts, value);
        return ok;
    }
    for (const FlagKey& f : kFlagKeys) {
        if (key != f.key) continue;
        const char first = value.empty() ? '\0' : value[0];
        if (first != '\0' && std::strchr("Yy1tT", first) != nullptr)
            s.*f.field = 'Y';
        else if (first != '\0' && std::strchr("Nn0fF", first) != nullptr)
            s.*f.field = 'N';
        else
            return fault("a Yes or No.");
        return true;
    }
    if (key == "HEADER_STYLE") {
        const int16_t style = parse_header_style(value);
        if (style < 1 || style > 11) return fault("a number between 1 and 11.");
        s.header_style = style;
        return true;
    }
    if (key == "LIST_COLORS") {
        // Seven digits, alone or with one character between each two as the section has them.
        char digits[7];
        if (value.size() == 7) {
            std::memcpy(digits, value.data(), 7);
        } else if (value.size() == 13) {
            for (size_t i = 0; i < 7; ++i) digits[i] = value[2 * i];
        } else {
            return fault("seven numbers between 0 and 9, as 3,2,5,7,1,2,1.");
        }
        bool ok = true;
        for (char c : digits)
            if (c < '0' || c > '9') ok = fault("a number between 0 and 9.");
        if (ok) std::memcpy(s.list_colors, digits, 7);
        return ok;
    }
    return fault("one of the thirteen settings.");
}

ListerSettings default_settings(const char* list_path) {
    ListerSettings s{};
    auto list_value = [list_path](std::string_view v) { return v == "$" ? std::string_view(list_path) : v; };
    copy_text(s.ascii_path, list_value(default_value("ASCII_PATH")));
    copy_text(s.ansi_path, list_value(default_value("ANSI_PATH")));
    copy_text(s.today_path, default_value("TODAY_PATH"));
    copy_text(s.today_opts, default_value("TODAY_OPTS"));
    for (const FlagKey& f : kFlagKeys) {
        const std::string_view v = default_value(f.key);
        s.*f.field = !v.empty() && (v[0] == 'Y' || v[0] == 'y') ? 'Y' : 'N';
    }
    s.header_style = parse_header_style(default_value("HEADER_STYLE"));
    std::memcpy(s.list_colors, default_list_colors, sizeof s.list_colors);
    return s;
}

bool read_legacy_settings(const std::string& legacy_path, ListerSettings& saved, bool read_only) {
    // Converting needs write access too, to delete the file afterwards; looking needs none.
    platform::FileHandle file = open_shared(legacy_path.c_str(), read_only ? "rt" : "r+t", kStreamBudget);
    if (!file) {
        // Its contents are needed, and so is write access to delete it afterwards; it stays
        // for the next run.
        platform::console_printf("\nCould not open %s to %s it.\n", legacy_path.c_str(), read_only ? "read" : "convert");
        return false;
    }
    // Empty texts, blank characters and style 0: whatever a short file does not supply fails.
    saved = ListerSettings{};
    saved.clear_screen_flag = saved.pause_screen_flag = saved.allow_abort_flag = ' ';
    saved.show_only_once_flag = saved.save_blank_lists_flag = saved.show_blank_lists_flag = ' ';
    saved.add_user_numbers_flag = ' ';
    std::memset(saved.list_colors, ' ', sizeof saved.list_colors);

    LegacyPath paths[] = {
        {"ASCII_PATH", &saved.ascii_path, {}, 0},
        {"ANSI_PATH", &saved.ansi_path, {}, 0},
        {"TODAY_PATH", &saved.today_path, {}, 0},
    };
    char* const flags[] = {&saved.clear_screen_flag,     &saved.pause_screen_flag,
                           &saved.allow_abort_flag,      &saved.save_blank_lists_flag,
                           &saved.show_blank_lists_flag, &saved.add_user_numbers_flag};
    DosTextReader text(file);
    LegacyScanner scan(text);
    bool more = true;
    for (LegacyPath& p : paths) more = more && scan.word(p.text, kPathMax + 1, p.length) && scan.skip();
    for (char& c : saved.list_colors) more = more && scan.character(c) && scan.skip();
    for (size_t i = 0; i < std::size(flags); ++i)
        more = more && scan.character(*flags[i]) && (i + 1 == std::size(flags) || scan.skip());
    file.reset();

    bool faulty = false;
    for (LegacyPath& p : paths) {
        if (p.length > kPathMax) {
            report_entry(kLegacyFile, p.key, path_requirement());
            faulty = true;
        } else {
            copy_text(*p.field, p.text);
        }
    }
    saved.today_opts[0] = '\0';
    saved.show_only_once_flag = 'N';
    saved.header_style = 1;

    if (validate_settings(saved) > 0) faulty = true;
    return !faulty;
}

bool migrate_legacy_settings(SettingsSession& session) {
    const std::string& legacy_path = session.legacy_path;
    ListerSettings& saved = session.saved;
    if (!read_legacy_settings(legacy_path, saved, false)) return false;

    // The converted lines reach WWIV.INI before the old file goes: when the save fails the
    // file stays, so the settings are not lost and the next run converts it again. The
    // section holds then only what the file holds: nothing is left to write at the end.
    session.working = saved;
    if (!session.save_all()) {
        session.discard(/*write_failed=*/true);
        return false;
    }
    const std::string host = platform::host_path(legacy_path);
    if (!host.empty()) platform::os().unlink(host.c_str());
    return true;
}

void report_settings_file_problem(const IniFile& ini) {
    const IniProblem& p = ini.problem();
    IniProblem::What what = p.what;
    // Something is there after all, and it is what could not be read.
    if (what == IniProblem::What::create && p.error == EEXIST) what = IniProblem::What::read;
    const char* verb = what == IniProblem::What::write ? "written" : what == IniProblem::What::create ? "created" : "read";
    const std::string path = ini.path().empty() ? std::string(kSettingsFile) : ini.path();
    const std::string why = platform::describe_open_failure(path, what != IniProblem::What::read, p.error);
    platform::console_printf("\n%s cannot be %s: %s (%s).\n", kSettingsFile, verb, why.c_str(), path.c_str());
}

bool run_settings_stage(SettingsSession& session, const HostConfig& config, SettingsAccess access) {
    const bool query = access == SettingsAccess::query;
    session.reopen_state();
    session.legacy_path = platform::find_on_path(kLegacyFile).value_or(kLegacyFile);
    // A file that cannot be used is said so, once, rather than blamed on every setting the
    // empty section would lack. One that can be read but not written is still loaded, so the
    // sysop can look; every save then reports that it failed.
    const std::string file = settings_file_name();  // the name the host opens
    const IniOpen opened = query ? session.ini.open_read_only(file.c_str(), kSettingsSection, default_settings_lines)
                                 : session.ini.open(file.c_str(), kSettingsSection, default_settings_lines);
    if (opened == IniOpen::failed) {
        report_settings_file_problem(session.ini);
        session.discard();
        return false;
    }
    session.section_existed = !query || opened == IniOpen::found;
    if (!query && session.ini.problem().what == IniProblem::What::write) report_settings_file_problem(session.ini);
    session.legacy = platform::regular_file_exists(session.legacy_path);
    if (session.legacy) {
        // A failed conversion leaves the section as it was; what it already had pending
        // is written when the session ends.
        if (query ? !read_legacy_settings(session.legacy_path, session.saved, true) : !migrate_legacy_settings(session))
            return false;
    } else if (!load_settings(session.ini, config, session.saved)) {
        // The "$" substitution made while loading is not written back.
        session.discard();
        return false;
    }
    session.working = session.saved;
    return true;
}

// The settings stage: the [Candlyte] section's thirteen key lines, loading them with the "$"
// substitution, validation with its console lines, storing them back, and converting an old
// CANDLYTE.CFG into the section.
#include "driver/settings.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dosenv/shared_file.h"
#include "driver/startup.h"
#include "platform/console.h"
#include "platform/dos_path.h"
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

namespace {

// A stored key line holds at most 81 characters, 21 of them the padded key and "=": a longer
// value could not be written back whole, so it is refused where it is read, never cut.
constexpr size_t kStoredLineMax = 81;
constexpr size_t kKeyColumns = 20;
constexpr size_t kPathMax = kStoredLineMax - kKeyColumns - 1;
constexpr size_t kTodayOptsMax = sizeof(ListerSettings::today_opts) - 1;
static_assert(kPathMax < sizeof(ListerSettings::ascii_path));

const char* const kSettingsFile = "WWIV.INI";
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

void close_section(IniFile& ini) {
    if (!ini.close()) report_save_failure(ini);
}

bool regular_file_exists(const std::string& dos_name) {
    const std::string host = platform::host_path(dos_name);
    struct stat st;
    return !host.empty() && platform::os().stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Reads one of the two list paths, where "$" stands for the host's GFILES directory.
bool load_list_path(IniFile& ini, const char* key, const std::string& gfiles_path, char (&field)[100]) {
    const std::string value = ini.get(key, nullptr, nullptr);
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
    explicit LegacyScanner(std::FILE* f) : f_(f) {}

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
        return std::fgetc(f_);
    }
    bool fail() {
        ended_ = true;
        return false;
    }

    std::FILE* f_;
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

bool validate_settings(const ListerSettings& s) {
    bool failed = false;
    for (char c : s.list_colors) {
        if (c < '0' || c > '9') {
            report_bad_entry("LIST_COLORS", "a number between 0 and 9.");
            failed = true;
        }
    }
    for (char c : text_of(s.today_opts)) {
        if (std::strchr("BDHIRS", c) == nullptr) {
            report_bad_entry("TODAY_OPTS", "a letter from B,D,H,I,R,S.");
            failed = true;
        }
    }
    const struct {
        char flag;
        const char* key;
    } flags[] = {
        {s.clear_screen_flag, "CLEAR_SCREEN"},         {s.pause_screen_flag, "PAUSE_SCREEN"},
        {s.allow_abort_flag, "ALLOW_ABORT"},           {s.save_blank_lists_flag, "SAVE_BLANK_LISTS"},
        {s.show_blank_lists_flag, "SHOW_BLANK_LISTS"}, {s.add_user_numbers_flag, "ADD_USER_NUMBERS"},
        {s.show_only_once_flag, "SHOW_ONLY_ONCE"},
    };
    for (const auto& f : flags) {
        if (!is_flag(f.flag)) {
            report_bad_entry(f.key, "a Yes or No.");
            failed = true;
        }
    }
    if (s.header_style < 1 || s.header_style > 11) {
        report_bad_entry("HEADER_STYLE", "a number between 1 and 11.");
        failed = true;
    }
    return failed;
}

void report_bad_entry(const char* key, const char* requirement) {
    platform::console_printf("\nWWIV.INI entry for %s must contain %s\n", key, requirement);
}

bool load_settings(IniFile& ini, const HostConfig& config, ListerSettings& saved) {
    bool faulty = false;
    saved = ListerSettings{};

    std::string gfiles_path = config.gfiles_dir();
    if (!gfiles_path.empty()) gfiles_path.pop_back();  // its trailing backslash, whatever it is
    faulty |= !load_list_path(ini, "ASCII_PATH", gfiles_path, saved.ascii_path);
    faulty |= !load_list_path(ini, "ANSI_PATH", gfiles_path, saved.ansi_path);

    const std::string today_path = ini.get("TODAY_PATH", nullptr, nullptr);
    if (today_path.size() > kPathMax) {
        report_entry(kSettingsFile, "TODAY_PATH", path_requirement());
        faulty = true;
    } else {
        copy_text(saved.today_path, today_path);
    }
    const std::string today_opts = ini.get("TODAY_OPTS", nullptr, nullptr);
    if (today_opts.size() > kTodayOptsMax) {
        report_entry(kSettingsFile, "TODAY_OPTS", today_opts_requirement());
        faulty = true;
    } else {
        copy_text(saved.today_opts, today_opts);
    }

    const struct {
        const char* key;
        char* flag;
    } flags[] = {
        {"CLEAR_SCREEN", &saved.clear_screen_flag},         {"PAUSE_SCREEN", &saved.pause_screen_flag},
        {"ALLOW_ABORT", &saved.allow_abort_flag},           {"SAVE_BLANK_LISTS", &saved.save_blank_lists_flag},
        {"SHOW_BLANK_LISTS", &saved.show_blank_lists_flag}, {"ADD_USER_NUMBERS", &saved.add_user_numbers_flag},
        {"SHOW_ONLY_ONCE", &saved.show_only_once_flag},
    };
    for (const auto& f : flags) {
        *f.flag = ' ';
        if (ini.is_true(f.key))
            *f.flag = 'Y';
        else if (ini.is_false(f.key))
            *f.flag = 'N';
    }

    saved.header_style = parse_header_style(ini.get("HEADER_STYLE", nullptr, nullptr));

    const std::string colors = ini.get("LIST_COLORS", nullptr, nullptr);
    for (size_t i = 0; i < sizeof saved.list_colors; ++i)
        saved.list_colors[i] = colors.size() == 13 ? colors[2 * i] : default_list_colors[i];

    faulty |= validate_settings(saved);
    return !faulty;
}

void store_settings(IniFile& ini, const ListerSettings& s) {
    // Every value fits its field; a path from elsewhere longer than the line's 60 characters
    // is written whole rather than cut, and then refused by the next load.
    std::string colors;
    for (size_t i = 0; i < sizeof s.list_colors; ++i) {
        if (i > 0) colors += ',';
        colors += s.list_colors[i];
    }
    const std::string lines[] = {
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
    for (const std::string& line : lines) ini.set(line.c_str());
}

void report_save_failure(const IniFile& ini) {
    platform::console_printf("\nCould not write %s: the settings were not saved.\n",
                             ini.path.empty() ? kSettingsFile : ini.path.c_str());
}

bool migrate_legacy_settings(const std::string& legacy_path, IniFile& ini, ListerSettings& saved) {
    std::FILE* f = fopen_shared(legacy_path.c_str(), "r+t");
    if (f == nullptr) {
        // Its contents are needed, and so is write access to delete it afterwards; it stays
        // for the next run.
        platform::console_printf("\nCould not open %s to convert it.\n", legacy_path.c_str());
        close_section(ini);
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
    LegacyScanner scan(f);
    bool more = true;
    for (LegacyPath& p : paths) more = more && scan.word(p.text, kPathMax + 1, p.length) && scan.skip();
    for (char& c : saved.list_colors) more = more && scan.character(c) && scan.skip();
    for (size_t i = 0; i < std::size(flags); ++i)
        more = more && scan.character(*flags[i]) && (i + 1 == std::size(flags) || scan.skip());
    fclose_shared(f);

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

    faulty |= validate_settings(saved);
    if (faulty) {
        close_section(ini);
        return false;
    }

    store_settings(ini, saved);
    // The converted lines reach WWIV.INI before the old file goes: when the save fails the
    // file stays, so the settings are not lost and the next run converts it again.
    if (!ini.close()) {
        report_save_failure(ini);
        return false;
    }
    ini.open(kSettingsFile, "Candlyte", default_settings_lines, nullptr);
    const std::string host = platform::host_path(legacy_path);
    if (!host.empty()) platform::os().unlink(host.c_str());
    return true;
}

bool run_settings_stage(SettingsStage& stage, const HostConfig& config) {
    stage.ini.init();
    stage.legacy_path = find_on_path(kLegacyFile).value_or(kLegacyFile);
    // The result is not needed: a section that could be neither found nor created holds no
    // entries, and the load then fails validation.
    stage.ini.open(kSettingsFile, "Candlyte", default_settings_lines, nullptr);
    const bool ok = regular_file_exists(stage.legacy_path)
                        ? migrate_legacy_settings(stage.legacy_path, stage.ini, stage.saved)
                        : load_settings(stage.ini, config, stage.saved);
    if (!ok) return false;
    stage.working = stage.saved;
    return true;
}

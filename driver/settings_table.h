// SPDX-License-Identifier: Apache-2.0
// The lister's settings, each described once: its key, the editor's label and help line,
// its kind with its limits, its default, and the member of ListerSettings it fills.
// Loading, validation, the command line, the editor's item list and box, and the generated
// key lists of the manual page and the completion all read this table; a new setting is a
// member below and a row in kSettings. The table is checked when it is compiled: a row that
// lacks what its kind needs (a member, a prompt, limits) does not build.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct ListerSettings {
    std::string ascii_path;
    std::string ansi_path;
    std::string today_path;
    std::string today_opts;
    bool clear_screen = false;
    bool pause_screen = false;
    bool allow_abort = false;
    bool show_only_once = false;
    bool save_blank_lists = false;
    bool show_blank_lists = false;
    bool add_user_numbers = false;
    int16_t header_style = 0;
    std::string list_colors;  // seven characters, each a digit when valid

    bool operator==(const ListerSettings&) const = default;
};

enum class SettingKind : uint8_t {
    path,     // a directory; empty switches it off
    options,  // letters from a fixed set
    yes_no,
    number,   // a whole number in a range
    colours,  // a row of colour digits, written with commas between them
};

// One letter of an options setting and what the editor's checklist calls it.
struct SettingChoice {
    char letter;
    const char* name;
};

// The key column of a stored line, and the longest line the lister reads back whole: a
// path longer than what is left could not be written, so it is refused, never cut.
inline constexpr size_t kKeyColumns = 20;
inline constexpr size_t kStoredLineMax = 81;
inline constexpr size_t kPathMax = kStoredLineMax - kKeyColumns - 1;

struct SettingRow {
    const char* key;
    const char* label;   // the editor's item line, before the value
    const char* help;    // the editor's help row for the item
    const char* note = nullptr;  // the manual page's remark, where its kind and limits say too little
    const char* prompt;  // the entry dialog's prompt (paths, number); null for the others
    SettingKind kind;
    const char* default_value;   // as the default line holds it
    bool gfiles_default = false;  // "$" stands for CONFIG.DAT's GFILES directory
    size_t max_length = 0;        // path and options: the longest value taken
    std::span<const SettingChoice> choices{};  // options: the letters allowed
    int low = 0, high = 0;        // number: its range; colours: the range of each digit
    size_t count = 0;             // colours: how many digits
    // The value checks run in this order (a stable order scripts and sysops see); a row
    // without a rank is checked after the ranked ones, in the table's order. Paths are
    // checked as they are read, in the table's order, before the value checks.
    int check_rank = 0;
    // Where the old CANDLYTE.CFG holds it, counting its fields from 1; 0: the old file has
    // no such field and a conversion takes the default.
    int legacy_field = 0;
    std::string ListerSettings::*text = nullptr;  // path, options, colours
    bool ListerSettings::*flag = nullptr;         // yes/no
    int16_t ListerSettings::*number = nullptr;    // number
};

inline constexpr SettingChoice kTodayChoices[] = {
    {'B', "Birthdays"}, {'D', "Deaths"}, {'H', "Holidays"}, {'I', "Religious"}, {'R', "Reminders"}, {'S', "Events"},
};

inline constexpr SettingRow kSettings[] = {
    {.key = "ASCII_PATH", .label = "ASCII File Path", .help = "Path to the output ASCII Candlyte listing.",
     .note = "where the plain listing goes; $ is the GFILES directory",
     .prompt = "ASCII path:", .kind = SettingKind::path, .default_value = "$", .gfiles_default = true,
     .max_length = kPathMax, .legacy_field = 1, .text = &ListerSettings::ascii_path},
    {.key = "ANSI_PATH", .label = "ANSI File Path", .help = "Path to the output ANSI Candlyte listing.",
     .note = "where the ANSI listing goes; $ as above",
     .prompt = "ANSI path:", .kind = SettingKind::path, .default_value = "$", .gfiles_default = true,
     .max_length = kPathMax, .legacy_field = 2, .text = &ListerSettings::ansi_path},
    {.key = "TODAY_PATH", .label = "Today File Path", .help = "Path to the TODAY data files.",
     .note = "the TODAY data files; empty: none",
     .prompt = "Today files path:", .kind = SettingKind::path, .default_value = "", .max_length = kPathMax,
     .legacy_field = 3, .text = &ListerSettings::today_path},
    {.key = "TODAY_OPTS", .label = "Today Options",
     .help = "Today file options (Birthday,Deaths,Holidays,Religious,Reminders,Spec. Events).", .prompt = nullptr,
     .kind = SettingKind::options, .default_value = "", .max_length = 9, .choices = kTodayChoices, .check_rank = 2,
     .text = &ListerSettings::today_opts},
    {.key = "CLEAR_SCREEN", .label = "Clear Screen",
     .help = "Do you want to clear the screen before displaying Candlyte lists?", .prompt = nullptr,
     .kind = SettingKind::yes_no, .default_value = "Yes", .check_rank = 3, .legacy_field = 5, .flag = &ListerSettings::clear_screen},
    {.key = "PAUSE_SCREEN", .label = "Pause Screen",
     .help = "Do you want to pause the screen after displaying Candlyte lists?", .prompt = nullptr,
     .kind = SettingKind::yes_no, .default_value = "Yes", .check_rank = 4, .legacy_field = 6, .flag = &ListerSettings::pause_screen},
    {.key = "ALLOW_ABORT", .label = "Allow Abort", .help = "Do you want users to be able to abort Candlyte listing?",
     .prompt = nullptr, .kind = SettingKind::yes_no, .default_value = "Yes", .check_rank = 5,
     .legacy_field = 7, .flag = &ListerSettings::allow_abort},
    {.key = "SHOW_ONLY_ONCE", .label = "Show List Only Once",
     .help = "Do you want to display Candlyte listing to each user only once a day?", .prompt = nullptr,
     .kind = SettingKind::yes_no, .default_value = "No", .check_rank = 9, .flag = &ListerSettings::show_only_once},
    {.key = "SAVE_BLANK_LISTS", .label = "Save Blank Lists",
     .help = "Do you want Candlyte to say \"No Birthdays\" in empty Candlyte listings?", .prompt = nullptr,
     .kind = SettingKind::yes_no, .default_value = "No", .check_rank = 6,
     .legacy_field = 8, .flag = &ListerSettings::save_blank_lists},
    {.key = "SHOW_BLANK_LISTS", .label = "Show Blank Lists",
     .help = "Do you want Candlyte to display blank Candlyte listings?", .prompt = nullptr,
     .kind = SettingKind::yes_no, .default_value = "No", .check_rank = 7,
     .legacy_field = 9, .flag = &ListerSettings::show_blank_lists},
    {.key = "ADD_USER_NUMBERS", .label = "Add User Numbers",
     .help = "Do you want Candlyte to append user numbers to user names in listings?", .prompt = nullptr,
     .kind = SettingKind::yes_no, .default_value = "No", .check_rank = 8,
     .legacy_field = 10, .flag = &ListerSettings::add_user_numbers},
    {.key = "HEADER_STYLE", .label = "Header Style", .help = "The header style you want to use.", .prompt = "Header style:",
     .kind = SettingKind::number, .default_value = "1", .low = 1, .high = 11, .check_rank = 10,
     .number = &ListerSettings::header_style},
    {.key = "LIST_COLORS", .label = "Configure Candlyte List Colors",
     .help = "This lets you configure the Candlyte list colors.", .prompt = nullptr, .kind = SettingKind::colours,
     .default_value = "3,2,5,7,1,2,1", .low = 0, .high = 9, .count = 7, .check_rank = 1,
     .legacy_field = 4, .text = &ListerSettings::list_colors},
};

using SettingsTable = std::span<const SettingRow>;
inline constexpr size_t kSettingCount = std::size(kSettings);

// The keys in the section's order.
inline constexpr auto settings_keys = [] {
    std::array<const char*, kSettingCount> keys{};
    for (size_t i = 0; i < kSettingCount; ++i) keys[i] = kSettings[i].key;
    return keys;
}();

namespace settings_table_detail {

constexpr bool same_text(const char* a, const char* b) {
    return std::string_view(a) == std::string_view(b);
}

// What each kind needs of its row, and that no two rows share a key, a rank or an old field.
constexpr bool rows_are_whole(SettingsTable table) {
    for (size_t i = 0; i < table.size(); ++i) {
        const SettingRow& r = table[i];
        if (r.key == nullptr || r.label == nullptr || r.help == nullptr || r.default_value == nullptr) return false;
        for (size_t j = 0; j < i; ++j) {
            if (same_text(table[j].key, r.key)) return false;
            if (r.check_rank != 0 && table[j].check_rank == r.check_rank) return false;
            if (r.legacy_field != 0 && table[j].legacy_field == r.legacy_field) return false;
        }
        if (r.check_rank < 0 || r.legacy_field < 0) return false;
        const bool one_member = (r.text != nullptr) + (r.flag != nullptr) + (r.number != nullptr) == 1;
        if (!one_member) return false;
        switch (r.kind) {
        case SettingKind::path:
            if (r.text == nullptr || r.prompt == nullptr || r.max_length == 0 || r.max_length > kPathMax) return false;
            break;
        case SettingKind::options:
            if (r.text == nullptr || r.choices.empty() || r.max_length == 0 || r.max_length > kPathMax) return false;
            break;
        case SettingKind::yes_no:
            if (r.flag == nullptr) return false;
            break;
        case SettingKind::number:
            if (r.number == nullptr || r.prompt == nullptr || r.low > r.high || r.low < INT16_MIN || r.high > INT16_MAX)
                return false;
            break;
        case SettingKind::colours:
            if (r.text == nullptr || r.count == 0 || r.low < 0 || r.high > 9 || r.low > r.high) return false;
            break;
        }
        if (r.gfiles_default && r.kind != SettingKind::path) return false;
    }
    return true;
}

}  // namespace settings_table_detail

static_assert(settings_table_detail::rows_are_whole(kSettings),
              "a row of kSettings lacks what its kind needs, or repeats a key, a check rank or an old field");

// The row of `key` (exact spelling), or null.
constexpr const SettingRow* find_setting(std::string_view key, SettingsTable table = kSettings) {
    for (const SettingRow& s : table)
        if (key == s.key) return &s;
    return nullptr;
}

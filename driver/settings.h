// SPDX-License-Identifier: Apache-2.0
// The lister's thirteen settings, their key lines in the [Candlyte] section, loading,
// validation with the console messages, and storing them back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/host_records.h"
#include "inifile/ini_file.h"

struct ListerSettings {
    char ascii_path[100];
    char ansi_path[100];
    char today_path[100];
    char today_opts[10];
    char clear_screen_flag;
    char pause_screen_flag;
    char allow_abort_flag;
    char show_only_once_flag;
    char save_blank_lists_flag;
    char show_blank_lists_flag;
    char add_user_numbers_flag;
    int16_t header_style;
    char list_colors[7];  // seven digits, no terminator
};

// The file and section the settings live in.
inline constexpr const char* kSettingsFile = "WWIV.INI";
inline constexpr const char* kSettingsSection = "Candlyte";

extern const char* const default_settings_lines[];

// The thirteen keys, in the section's order.
extern const char* const settings_keys[13];
extern const char default_list_colors[7];

struct SettingsSession;

// One of the seven yes/no settings.
bool is_flag_setting(std::string_view key);

// The directory "$" stands for in the two list paths: CONFIG.DAT's GFILES text without its
// trailing separator.
std::string gfiles_path(const HostConfig& config);

// The defaults as the editor's reset gives them: the default lines' values, with the two
// list paths set to `list_path` in place of "$".
ListerSettings default_settings(const char* list_path);

// Error convention of the settings code: a check returns the number of faults it reported
// on the console (0: valid); a stage returns true when the run can go on, and otherwise has
// printed its messages and left the session as the failure demands.

enum class SettingsAccess {
    edit,   // the section is created when missing, a CANDLYTE.CFG converted, saves possible
    query,  // nothing is ever written: a missing section reads as the default lines, a
            // CANDLYTE.CFG is read but left as it is
};

// Opens the section (creating it with the default lines when missing), then converts a
// CANDLYTE.CFG or loads the thirteen keys. On false the caller ends with exit code 1 (the
// saved copy then holds what could be read).
bool run_settings_stage(SettingsSession& session, const HostConfig& config,
                        SettingsAccess access = SettingsAccess::edit);

// Reads the thirteen keys into `saved`, with the "$" substitution; true when they are valid.
bool load_settings(IniFile& ini, const HostConfig& config, ListerSettings& saved);
int validate_settings(const ListerSettings& s);  // the number of faults reported
void report_bad_entry(const char* key, const char* requirement);
// The console line for a WWIV.INI that could not be opened as asked, with the reason.
void report_settings_file_problem(const IniFile& ini);
void store_settings(IniFile& ini, const ListerSettings& s);
// Stores only the key lines in which `now` differs from `before`: the keys this run changed.
// The others keep, at the next save, whatever the file holds for them then.
void store_changed_settings(IniFile& ini, const ListerSettings& before, const ListerSettings& now);
// Takes a sysop's value for one setting into `s`, validated as the editor and the settings
// stage take them: paths in upper case and only to existing directories (or "$" for the two
// list paths), TODAY options from the six letters, yes/no words, header style 1 to 11, seven
// colour digits, and the same length limits. One console line per fault; true when valid.
bool set_setting(ListerSettings& s, std::string_view key, std::string_view value);
// The value of one setting as store_settings writes it ("Yes", "3,2,5,7,1,2,1", ...).
std::string setting_text(const ListerSettings& s, std::string_view key);
// The thirteen key lines of `s`, in the order store_settings stores them.
std::vector<std::string> settings_lines(const ListerSettings& s);
// Converts session.legacy_path into the section and deletes it; true when that is done.
bool migrate_legacy_settings(SettingsSession& session);
// Reads and validates an old settings file into `saved`; true when it is valid.
bool read_legacy_settings(const std::string& legacy_path, ListerSettings& saved, bool read_only);

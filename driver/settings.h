// The lister's thirteen settings, their key lines in the [Candlyte] section, loading,
// validation with the console messages, and storing them back.
#pragma once

#include <cstdint>
#include <string>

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

extern const char* const default_settings_lines[];
extern const char default_list_colors[7];

// The settings stage's state: the open section, the legacy file's path and both copies.
struct SettingsStage {
    IniFile ini;
    std::string legacy_path;
    ListerSettings saved{};
    ListerSettings working{};
};

// Runs the settings stage. On false the messages are printed, the section handled as the
// failure demands, and the caller ends with exit code 1 after closing CONFIG.DAT.
bool run_settings_stage(SettingsStage& stage, const HostConfig& config);

bool load_settings(IniFile& ini, const HostConfig& config, ListerSettings& saved);
bool validate_settings(const ListerSettings& s);  // true when a check failed
void report_bad_entry(const char* key, const char* requirement);
void store_settings(IniFile& ini, const ListerSettings& s);
// The console line of an early exit whose closing save did not reach the file.
void report_save_failure(const IniFile& ini);
bool migrate_legacy_settings(const std::string& legacy_path, IniFile& ini, ListerSettings& saved);

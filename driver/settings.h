// SPDX-License-Identifier: Apache-2.0
// The rules of the settings, all read from the table in settings_table.h: their key lines
// in the [Candlyte] section, loading them, validation, a sysop's value for one of them, and
// storing them back. Nothing here prints: faults come back as data, and the settings stage,
// the editor and the commands decide how to say them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/host/host_records.h"
#include "driver/settings_table.h"
#include "inifile/ini_file.h"

// The file and section the settings live in, and the old settings file.
inline constexpr const char* kSettingsFile = "WWIV.INI";
inline constexpr const char* kSettingsSection = "Candlyte";
inline constexpr const char* kLegacyFile = "CANDLYTE.CFG";

// The default lines, in the section's order, ending in a null.
extern const char* const* const default_settings_lines;

// The seven colour digits of the default line ("3257121").
std::string default_list_colors();

// One fault of one setting: `fault` is what its value must be ("a Yes or No."). A fault
// with no setting is a whole message about the file itself (it could not be read).
struct SettingFault {
    std::string setting;
    std::string fault;
    const char* file = kSettingsFile;  // whose entry it is
};
using SettingFaults = std::vector<SettingFault>;

// The console line of a fault: "\nWWIV.INI entry for KEY must contain ...\n".
std::string fault_line(const SettingFault& f);
// The faults' console lines, one after another.
std::string fault_lines(const SettingFaults& faults);
bool has_fault(const SettingFaults& faults, std::string_view key);
// Faults there are, each of a value in the settings file: nothing else keeps the file from use.
bool only_value_faults(const SettingFaults& faults);

// The key left-aligned in 20 columns, "=", the value.
std::string key_line(std::string_view key, std::string_view value);

// Small counts as words ("seven"), for texts that name a count.
std::string count_word(size_t n);

// The keys after `lead`, as many to a line as fit in `width` columns, each line ended.
std::string key_list(std::string_view lead, size_t width);

// The manual page's rows of the settings (tbl: the default line, then what the value is).
std::string manual_key_rows();

// The directory "$" stands for in the two list paths: CONFIG.DAT's GFILES text without its
// trailing separator.
std::string gfiles_path(const HostConfig& config);

// The defaults as the editor's reset gives them: the default lines' values, with the list
// paths set to `list_path` in place of "$".
ListerSettings default_settings(const std::string& list_path);

// Reads the keys into `saved`, a "$" list path as `gfiles`, the directory it stands for (only
// in memory: whoever closes the section decides what is written back); the faults found, in
// order (none: valid).
SettingFaults load_settings(const IniFile& ini, const std::string& gfiles, ListerSettings& saved);

// The value checks: the rows with a check rank in its order, then the others in the table's
// order, so that every row is checked. `unreadable` names the yes/no settings whose stored
// text was neither yes nor no (a bool cannot hold that). Paths are checked as they are read
// (text_fault, path_fault).
SettingFaults validate_settings(const ListerSettings& s, const std::vector<std::string>& unreadable = {});

// What is wrong with a stored text of a path or options setting that no value check
// covers: too long for a line, or holding a control character. Nothing when it can be kept.
std::optional<std::string> text_fault(const SettingRow& row, std::string_view value);

// Copies one setting's member from `from` into `to`.
void copy_setting(ListerSettings& to, const ListerSettings& from, const SettingRow& row);

// The faults of a text value that would reach the section: a line break or another control
// character would break the file (or plant lines in other sections).
bool has_control_character(std::string_view value);

// Why a path is no path the DOS lister can use: `requirement` for the console's "... must
// contain" line, `brief` for the editor's dialog.
struct PathFault {
    std::string requirement;  // ends with a full stop
    std::string brief;        // one short sentence
};

// The path kind's rule for the form of a path (the editor's path dialog, --set, --check and
// the conversion of CANDLYTE.CFG all take it from here): relative, or from a drive letter;
// parts separated by "\", one between two parts; each part a DOS 8.3 name in ASCII, "." and
// ".." included; no "/", blank or ";". A Linux path is told the DOS form of its directory
// when it has one. "$" and empty pass. Whether the directory exists is another check.
std::optional<PathFault> dos_path_fault(std::string_view path);

// The whole rule of a path value of `row` before its directory is looked for: what a stored
// line holds (length, no control characters), then the DOS form; "$" passes for the list
// paths.
std::optional<PathFault> path_fault(const SettingRow& row, std::string_view value);

// Whether a "$" list path is written back as `dir`, the directory it stands for, when the
// section is closed: only a directory text that a stored line holds and the DOS lister can
// use. Otherwise "$" stays in the file and the next run resolves it again.
bool writes_back_dollar(const SettingRow& row, std::string_view dir);

// Takes a sysop's value for one setting into `s`, validated as the editor and the settings
// stage take them: paths in upper case, by the path rule above, and only to existing directories
// (or "$" for the two list paths), TODAY options from the six letters, yes/no words, header
// style 1 to 11, seven colour digits, paths of at most kPathMax (60) characters, what a line
// of the section holds (the editor's path dialog types at most 40), and no control characters.
// The faults (none: taken).
SettingFaults set_setting(ListerSettings& s, std::string_view key, std::string_view value);

// The value of one setting as store_settings writes it ("Yes", "3,2,5,7,1,2,1", ...).
std::string setting_text(const ListerSettings& s, std::string_view key);
// The key lines of `s`, in the order store_settings stores them.
std::vector<std::string> settings_lines(const ListerSettings& s);
void store_settings(IniFile& ini, const ListerSettings& s);

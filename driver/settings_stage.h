// SPDX-License-Identifier: Apache-2.0
// The start-up settings stage: opening the [Candlyte] section, converting an old
// CANDLYTE.CFG or loading the section, and saying what was wrong. SettingsSession::load and
// keep_for_correcting are written here; these are the stage as the start-up calls it.
#pragma once

#include "driver/host/host_records.h"
#include "driver/session.h"
#include "driver/settings.h"

// Opens the section (creating it with the default lines when missing), then converts a
// CANDLYTE.CFG or loads the keys. On false the caller ends with exit code 1 (the saved copy
// then holds what could be read). The faults are printed, one console line each.
bool run_settings_stage(SettingsSession& session, const HostConfig& config,
                        SettingsAccess access = SettingsAccess::edit);
// The same, with the faults handed to the caller instead of printed.
bool run_settings_stage(SettingsSession& session, const HostConfig& config, SettingsAccess access,
                        SettingFaults& faults);

// After a stage that found only invalid values in the section: keeps the session open on what
// could be read, with the faults to be corrected, so the editor can show the invalid items
// and the sysop correct them. False, and nothing changed, for any other failure (a file that
// cannot be used, an old settings file).
bool keep_invalid_section_for_editing(SettingsSession& session, const SettingFaults& faults);

// The fault for a WWIV.INI that could not be opened as asked (what `opened` says of the
// open of `ini`), with the reason.
SettingFault settings_file_problem(const IniFile& ini, const IniOpened& opened);

// The full-screen configuration editor.
#pragma once

#include <string>

#include "driver/host_records.h"
#include "driver/settings.h"
#include "inifile/ini_file.h"

// Runs the editor until the operator leaves; closes the section and blanks the screen.
// Returns false when a save the operator asked for on the way out did not reach the file.
bool run_editor(IniFile& ini, ListerSettings& saved, ListerSettings& working, const std::string& ini_display_path,
                const HostConfig& config, const HostUserRecord& sysop);

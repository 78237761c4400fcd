// The start-up sequence: host files, settings, /INSTALL, the sysop's record, the editor.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "driver/host_records.h"
#include "driver/settings.h"

// Looks for a file in the current directory, then in each directory of PATH (split at
// ':'), in order. Yields the path under which it was found.
std::optional<std::string> find_on_path(const char* name);

// The screen phase, supplied by the entry point. Returns the exit code; it closes the
// section itself on every path.
using EditorStage = std::function<int(IniFile& ini, ListerSettings& saved, ListerSettings& working,
                                      const std::string& ini_display_path, const HostConfig& config,
                                      const HostUserRecord& sysop)>;

// Runs the whole sequence and returns the exit code. `program_path` is argument 0 as DOS
// would give it (see own_program_path).
int run_startup(int argc, const char* const* argv, const std::string& program_path, const EditorStage& editor);

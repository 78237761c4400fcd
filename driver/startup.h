// SPDX-License-Identifier: Apache-2.0
// The start-up sequence: host files, settings, /INSTALL, the sysop's record, the editor.
#pragma once

#include <functional>
#include <string>

#include "driver/host/host_records.h"
#include "driver/host/host_tree.h"
#include "driver/install.h"
#include "driver/session.h"

// The screen phase, supplied by the entry point: returns the exit code. It may end the
// session itself (to show a failed save on the screen); run_startup ends it otherwise and
// reports a failed write on the console afterwards.
using EditorStage =
    std::function<int(SettingsSession& session, const HostConfig& config, const HostUserRecord& sysop)>;

// Opens CONFIG.DAT in the current directory with `access` (read-write only for an /INSTALL
// that may write it, read-only otherwise) and loads its image; without a drive mapping,
// absolute directory texts may give the current directory its DOS form, which is said. The
// handle, or an empty one after "CONFIG.DAT not found." (a missing file) or "CONFIG.DAT cannot
// be read: ..." (one that is there: held, unreadable, a directory...).
platform::FileHandle open_host_config(int access, HostConfig& config, HostTree tree = host_tree());

struct StartupOptions {
    bool run_install = false;  // /INSTALL was given
    InstallOptions install;
};

// Runs the whole sequence and returns the exit code. `program_path` is argument 0 as DOS
// would give it (see own_program_path).
int run_startup(const std::string& program_path, const EditorStage& editor, const StartupOptions& options = {});

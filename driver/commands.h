// SPDX-License-Identifier: Apache-2.0
// The command line's commands, for scripts and for sysops without a full terminal: the
// settings shown, read and changed under the same rules as the editor's, and the set-up
// checked. They run in the current directory like the rest of the program; each returns
// the exit code. Results go to standard output, messages to standard error.
#pragma once

#include <string>
#include <utility>
#include <vector>

// The settings as KEY=VALUE lines, in the section's order, as the program reads
// them; a "$" path as stored, with the directory it stands for after it as a comment.
// Never writes: a missing section or WWIV.INI shows the defaults and says so (exit 0); an
// invalid setting is shown as stored with its message (exit 1); a WWIV.INI that is there but
// cannot be read is said so, with nothing shown (exit 1).
int run_show();

// The values of the settings given alone, one line each in the order given (`keys` as the
// section spells them), as --show gives them without the directory a "$" stands for.
int run_get(const std::vector<std::string>& keys);

// Sets the settings given, validated as the editor and the settings stage validate them, all
// or nothing, and saves them with the journalled save; a value already set writes nothing.
int run_set(const std::vector<std::pair<std::string, std::string>>& settings);

// One line per check, "ok" or "FAIL" and what to do about a failure, whether a save could
// write WWIV.INI among them; 0 when all pass. Never writes. `program_path` is argument 0 in DOS form, as /INSTALL takes it;
// `emulator` and `time_limit` (0: the default) as /INSTALL would be given them.
int run_check(const std::string& program_path, const std::string& emulator = "", int time_limit = 0);

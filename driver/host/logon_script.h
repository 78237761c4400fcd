// SPDX-License-Identifier: Apache-2.0
// The logon command of a native 5.x host: a small script of ours in the BBS directory that
// runs the DOS lister through an emulator and shows the caller what it printed. On Linux the
// host runs LOGON_CMD through /bin/bash -c in the BBS directory: a shell script, bounded in
// time. On Windows it starts it with CreateProcess (no cmd /c of its own), which runs a .bat
// through cmd: a batch file, which has no way to bound DOSBox's time. Either host passes the
// caller's terminal only with SPAWNOPT[LOGON] = STDIO.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/host/dos_form.h"
#include "driver/host/emulator.h"
#include "driver/host/logon_chain.h"

inline constexpr const char* kLogonScriptName = "candlyte-logon.sh";
inline constexpr const char* kLogonBatchName = "candlyte-logon.bat";
// The line that marks the file as ours: only such a file is ever written over or removed.
inline constexpr const char* kLogonScriptMarker = "# candlyte-config logon script";
inline constexpr const char* kLogonBatchMarker = "REM candlyte-config logon script";

const char* logon_script_name(LogonShell shell);
inline constexpr int kDefaultTimeLimit = 30;  // seconds
inline constexpr int kMaxTimeLimit = 3600;

struct LogonScriptPlan {
    Emulator emulator;
    std::string bbs_host;    // the BBS directory as the host names it
    std::string bbs_dos;     // the same directory under DOS ("C:\WWIV")
    std::string lister_dos;  // the lister under DOS ("C:\WWIV\CANDLYTE.EXE")
    int time_limit = kDefaultTimeLimit;
    std::vector<KeptCommand> chains;  // the sysop's commands run before the lister
    DosView view;                     // drives no mapping names, as the script mounts them
    LogonShell shell = LogonShell::bash;  // cmd: a batch file, which runs a DOSBox-like emulator
};

struct LogonScript {
    std::string text;     // the script; empty when refused
    std::string refusal;  // one sentence
};

// The script for the plan. DOSBox: every drive the two DOS paths use mounted as the drive
// mapping has it (a directory known only from CONFIG.DAT under a stand-in root that links to
// it), the lister's DOS standard output caught in a file and printed without CR; dosemu2:
// started in the BBS directory with -dumb, its text and keys passed through the terminal.
// The batch file (cmd) takes DOSBox's command line whatever the emulator's name: the drives
// are Windows's own (a mapping's where one is given), mounted by their short paths; what the
// lister printed is typed as it is, CR LF and all, since that host passes the bytes on.
LogonScript logon_script(const LogonScriptPlan& plan);

// The file's text is one of ours (its marker line, either kind's, among its first lines).
bool is_our_logon_script(std::string_view text);

// What a script of ours was written with: its emulator and time limit ("", 0 when not told;
// a batch file has no time limit).
struct ScriptChoices {
    std::string emulator;
    int time_limit = 0;
};
ScriptChoices script_choices(std::string_view text);

// The LOGON_CMD value that runs the script, handing it the chain file as the host gives it.
std::string logon_script_command(const std::string& script_path);

// Why `path` cannot stand in a LOGON_CMD value unquoted, or "": the host ends the value at
// ";" and expands "%" codes; bash -c splits it at blanks and reads shell characters;
// CreateProcess splits it at blanks, and cmd, which runs the .bat, reads its operators and
// takes "," and "=" for blanks.
std::string unsafe_in_logon_cmd(const std::string& path, LogonShell shell = LogonShell::bash);

// Writes a file of ours (a script, a batch, the install record) as a new file beside it,
// renamed over it, with `mode` (0755 for the script, so the BBS's own user may run it).
// "" when written, else why not ("permission denied").
std::string write_file_of_ours(const std::string& path, const std::string& text, unsigned mode);

// A text in single quotes for a POSIX shell.
std::string shell_quoted(std::string_view text);

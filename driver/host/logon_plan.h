// SPDX-License-Identifier: Apache-2.0
// The logon plan: which of the host's versions may run the tree, what each node runs at logon
// now, and what /INSTALL writes so that every node runs the lister. It is worked out once,
// from the tree's files read once (read_host_files), as a pure function of them: /INSTALL
// asks its questions and makes its writes from it, --check shows it, and the start-up
// decides its refusals by it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver/host/dos_form.h"
#include "driver/host/emulator.h"
#include "driver/host/host_records.h"
#include "driver/host/host_tree.h"
#include "driver/host/install_record.h"
#include "driver/host/lister.h"
#include "driver/host/logon_script.h"
#include "inifile/ini_key.h"

inline constexpr const char* kLogonKey = "LOGON_CMD";
inline constexpr const char* kSpawnKey = "SPAWNOPT[LOGON]";

// The BBS directory's files as the host reads them at logon, read once.
struct HostFiles {
    HostTreeFacts facts;
    HostTree tree = HostTree::v4;
    std::string event;        // CONFIG.DAT's logon event
    std::string ini_path;     // the settings file by the name the host opens
    std::string ini_name;     // its name as it lies in the directory ("wwiv.ini")
    bool ini_here = false;    // a regular file of that name is in the BBS directory
    bool ini_read = false;    // and it could be read: `ini` holds it
    int ini_error = 0;        // why it could not, when it could not
    HostIni ini;
    std::string bbs_dir;      // the BBS directory as reached (a host path)
    std::string bbs_short;    // the same by its short (8.3) path, where the system keeps one
    std::string bbs_dos;      // the same under DOS, short where it can be ("" when it has no DOS form)
    LogonShell shell = LogonShell::bash;  // which script of ours a native host runs
    bool script_here = false;  // a file of our logon script's name lies there
    bool script_ours = false;  // and it is one of ours
    std::string script_text;
    // Our chain batches in the BBS directory (CANDLY<n>.BAT), and the numbers whose file is
    // there but not ours.
    std::vector<KeptCommand> batch_chains;
    std::vector<int> foreign_batches;
    // What /INSTALL replaced (install_record.h), from our record file when it is there.
    std::string record_path;
    bool record_here = false;
    // A file of the record's name too long to be one of ours: not read, never written or
    // removed; what it is said by /UNINSTALL.
    bool record_too_long = false;
    InstallRecord record;
};

// Reads them from the current directory (the BBS directory) for this CONFIG.DAT image; `view`
// gives it its DOS form where no mapping does (a native host's emulator); `shell` names the
// script of ours a native host runs.
HostFiles read_host_files(const HostConfig& config, const HostTreeFacts& facts, const DosView& view = {},
                          LogonShell shell = LogonShell::bash);

// How the run was set up.
struct InstallSetting {
    LogonCommand lister;         // the DOS command that runs the lister, or why there is none
    DosView view;                // the drives a native host's emulator is given
    // A 5.x host here runs natively and cannot start a DOS program (Linux, 64-bit Windows):
    // its logon command is our script, which runs the lister through an emulator. (False
    // stands for a host that could start the DOS command itself.)
    bool native_host = true;
    LogonShell shell = LogonShell::bash;  // how that host starts LOGON_CMD
    EmulatorChoice emulator;     // looked for only where a native host needs one
    int time_limit = kDefaultTimeLimit;  // a batch file has none
};

enum class HostVersion { v4, v5_0, v5_1 };

// What one node of one host version runs at logon.
struct NodeLogon {
    HostVersion version = HostVersion::v4;
    int node = 0;             // 0: every node without a section of its own (4.x, 5.0)
    std::string runs;         // the command; "" nothing
    bool from_config = false; // CONFIG.DAT's event
    std::string section;      // the section of its LOGON_CMD line
    std::string spawn;        // 5.x: SPAWNOPT[LOGON] as the node reads it
    bool lister = false;      // it runs the lister, so that the caller sees it
    bool hidden = false;      // it runs the lister, but SPAWNOPT[LOGON] keeps it from the caller
    std::string kept;         // through a chain of ours: the command run before the lister
};

// A command (or spawn option) some nodes use now, asked about before it is replaced.
struct LogonQuestion {
    enum class Kind { config_event, logon_cmd, spawn };
    Kind kind = Kind::logon_cmd;
    std::string shown;                  // the command or the spawn options
    std::vector<std::string> sections;  // the sections it is set in
};

struct LogonPlan {
    HostTree tree = HostTree::v4;
    // Why /INSTALL cannot make the BBS run the lister whatever is answered: a console
    // paragraph (it is printed after the heading, before "Nothing was installed."); "" when it
    // may go on.
    std::string refusal;
    std::string dos_command;   // "<directory>\CANDLYTE.EXE L" ("" when the lister was not found)
    std::string logon_cmd;     // what LOGON_CMD lines are given (the DOS command, or our script's)
    std::string event;         // CONFIG.DAT's event as the plan found it
    // CONFIG.DAT's event as the file holds it, where that is a command of ours by another DOS
    // path (our record says we wrote it; the drive mapping has changed since): `event` is then
    // the same command by this run's path, which /INSTALL writes in its place. "" otherwise.
    std::string event_moved_from;
    // The same for LOGON_CMD values read as DOS commands (4.x): each command of ours by
    // another path that our record says we wrote, with the command by this run's path.
    std::vector<std::pair<std::string, std::string>> moved_commands;
    int instances = 0;         // config.json's nodes (0: not known)
    bool ini_only = false;     // the host reads LOGON_CMD only, never CONFIG.DAT's event
    bool native = false;       // a native 5.x host: LOGON_CMD runs our script
    bool needs_stdio = false;  // the host passes the caller's terminal only with STDIO
    std::string emulator;      // the emulator's name and path, for the messages
    bool keyless = false;      // the emulator gives the lister no keys (DOSBox)
    int time_limit = kDefaultTimeLimit;  // 0: none (a batch file cannot end the emulator)
    LogonShell shell = LogonShell::bash;
    std::string script_path;   // our script (host path) where one is written, else ""
    std::string script_run;    // the path LOGON_CMD names it by (on Windows its short path)
    std::string script_text;
    bool script_current = false;  // the file there is ours and holds this text
    LogonScriptPlan script_plan;  // what the script is written from
    std::string bbs_dos;          // the BBS directory under DOS
    // Our chains: kept commands run before the lister, in batches (DOS, CONFIG.DAT's event
    // and 4.x's LOGON_CMD) and in the script (a native host's LOGON_CMD). After
    // with_answers, the new ones the answers asked for too.
    std::vector<KeptCommand> batch_chains, script_chains;
    std::vector<int> script_chains_run;  // the script's chains some LOGON_CMD line still runs
    std::vector<int> foreign_batches;  // CANDLY<n>.BAT numbers taken by files not ours
    std::string note;          // said before the questions ("" none)
    std::vector<NodeLogon> now;
    std::vector<LogonQuestion> questions;  // CONFIG.DAT's event first, then LOGON_CMD values

    // Every node of every host version runs the lister, and our script is as it would be
    // written.
    bool installed() const;
};

LogonPlan plan_logon(const HostFiles& files, const InstallSetting& setting);

// A sentence when the lister would wait for a key (PAUSE_SCREEN=Yes) that the emulator never
// gives it, else "".
std::string waiting_lister_fault(const LogonPlan& plan, bool lister_waits_for_key);

// What each node runs, from the files as they are (now, or read back after the writes).
std::vector<NodeLogon> node_logons(const HostFiles& files, const LogonPlan& plan);

// The commands the answers leave in place.
struct LogonAnswers {
    std::vector<std::string> keep;        // commands answered No
    std::vector<std::string> chain;       // commands answered K: kept, and the lister run after them
    std::vector<std::string> keep_spawn;  // spawn options answered No
};

// The plan with a chain for every command answered K (numbered after ours that are there), and
// the script's text with them; a K that cannot be kept (no number free, or a DOS command
// longer than the host's field) is left out and said in `refused` (one sentence each).
LogonPlan with_answers(const LogonPlan& plan, const LogonAnswers& answers, std::vector<std::string>& refused);

// The logon command that runs the lister after `kept` where a node ran it (empty when there
// is no chain for it): the batch's on the DOS side, the script's on a native host's LOGON_CMD.
std::string chain_command(const LogonPlan& plan, const std::string& kept, bool native_side);

// The command a chain of ours keeps, when `value` is the logon command of one ("" otherwise):
// a script chain on a native host's LOGON_CMD, a batch on the DOS side.
std::string chain_kept(const LogonPlan& plan, const std::string& value, bool native_side);

// `value` is a logon command of ours: the lister's, one of our chains', or (on a native host's
// LOGON_CMD) the DOS command an earlier /INSTALL wrote there.
bool is_our_command(const LogonPlan& plan, const std::string& value, bool native_side);

// CONFIG.DAT's new event, or nothing when it stays.
std::optional<std::string> config_event_target(const LogonPlan& plan, const LogonAnswers& answers);

// The SPAWNOPT[LOGON] values that must change for the nodes that will run the lister, once
// the LOGON_CMD answers are known (asked after them).
std::vector<LogonQuestion> spawn_questions(const HostIni& ini, const LogonPlan& plan, const LogonAnswers& answers);

// The settings file's edit, planned on the text as it is read for the write; nothing when it
// has no [WWIV] section to put LOGON_CMD in where the host needs it there.
std::optional<HostKeyEdit> settings_edit(const HostIni& ini, const LogonPlan& plan, const LogonAnswers& answers);

// CONFIG.DAT's event is to be written.
bool writes_config_event(const LogonPlan& plan, const LogonAnswers& answers);


// One line for each command other than the lister that some nodes run: which nodes, and what.
std::string shortfall_lines(const std::vector<NodeLogon>& runs, const LogonPlan& plan);

// "node 2", "nodes 1 and 2", "every node", "the nodes without a [WWIV-<n>] section"...
std::string who(const std::vector<int>& nodes, bool any_sections);

// "" when every section is [WWIV] (in any letter case), else " in [WWIV-1], [WWIV]".
std::string where(const std::vector<std::string>& sections);

bool same_command(const std::string& a, const std::string& b);
// A DOS command of ours by another path (moved_commands) as this run's path gives it; the
// value itself otherwise.
std::string by_this_path(const LogonPlan& plan, const std::string& value);

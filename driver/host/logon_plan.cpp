// SPDX-License-Identifier: Apache-2.0
#include "driver/host/logon_plan.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>

#include "dosenv/shared_file.h"
#include "platform/dos_path.h"
#include "platform/find_file.h"
#include "platform/host_names.h"
#include "platform/os.h"
#include "platform/robust_io.h"

namespace {

constexpr size_t kLogonEventMax = HostConfig::logon_event_width - 1;
// Our script is a few kilobytes; a longer file of that name is not ours.
constexpr size_t kScriptMax = 64 * 1024;

HostReader ini_reader(HostTree tree) { return tree == HostTree::v4 ? HostReader::v4 : HostReader::v5; }

bool kept(const std::vector<std::string>& keep, const std::string& value) {
    for (const std::string& k : keep)
        if (same_command(k, value)) return true;
    return false;
}

bool has_stdio(std::string spawn) {
    for (char& c : spawn) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return spawn.find("STDIO") != std::string::npos;  // as the host looks for it
}

// The settings file's name as it lies in the directory ("wwiv.ini", "WWIV.INI").
std::string real_name(const std::string& path) {
    const std::string host = platform::host_path(path);
    const std::string& name = host.empty() ? path : host;
    return name.substr(name.find_last_of("/\\") + 1);
}

// The section a line lies in, as written in its header.
std::string section_of(const HostIni& ini, size_t line, HostReader reader) {
    for (size_t i = line; i-- > 0;) {
        const HostLineView v = view_host_line(ini, i, reader);
        if (v.kind == HostLineView::Kind::header) return v.name;
    }
    return {};
}

// The nodes the BBS runs: config.json's on 5.x; else every node with a section of its own,
// after 0 (the nodes without one). A section of a node the BBS does not run is not asked
// about, nor written.
std::vector<int> all_nodes(const HostIni& ini, const LogonPlan& plan) {
    std::vector<int> nodes;
    if (plan.tree != HostTree::v4 && plan.instances > 0) {
        for (int n = 1; n <= plan.instances; ++n) nodes.push_back(n);
        return nodes;
    }
    nodes = host_nodes(ini);
    nodes.insert(nodes.begin(), 0);
    return nodes;
}

// A line the host takes `key` from for some node, with what it holds.
struct IniTake {
    size_t line;
    std::string value;
    std::string section;
};

std::vector<IniTake> ini_takes(const HostIni& ini, const LogonPlan& plan, HostReader reader, const char* key) {
    std::vector<IniTake> out;
    for (const int node : all_nodes(ini, plan)) {
        const std::optional<size_t> line = host_key_line(ini, reader, node, key);
        if (!line) continue;
        bool seen = false;
        for (const IniTake& t : out) seen = seen || t.line == *line;
        if (!seen) out.push_back({*line, view_host_line(ini, *line, reader).value, section_of(ini, *line, reader)});
    }
    std::sort(out.begin(), out.end(), [](const IniTake& a, const IniTake& b) { return a.line < b.line; });
    return out;
}

// The chain that keeps `command`, among `chains`.
const KeptCommand* chain_of(const std::vector<KeptCommand>& chains, const std::string& command) {
    for (const KeptCommand& k : chains)
        if (same_command(k.command, command)) return &k;
    return nullptr;
}

// A native host's LOGON_CMD holding our command: as written on Linux; in any letter case
// on Windows, whose names are.
bool same_native(const LogonPlan& plan, const std::string& value, const std::string& ours) {
    return plan.shell == LogonShell::cmd ? same_command(value, ours) : value == ours;
}


// A LOGON_CMD value that runs the lister as it is to be written: the lister's own command or
// one of our chains (by another DOS path too: it is then moved).
bool already(const LogonPlan& plan, const std::string& given) {
    const std::string value = by_this_path(plan, given);
    if (plan.native ? same_native(plan, value, plan.logon_cmd) : same_command(value, plan.logon_cmd)) return true;
    return !chain_kept(plan, value, plan.native).empty();
}

// A LOGON_CMD value that is ours: one that runs the lister, or (on a native host) the DOS
// command an earlier /INSTALL wrote there, which that host cannot run.
bool ours(const LogonPlan& plan, const std::string& value) {
    return already(plan, value) || (plan.native && !plan.dos_command.empty() && same_command(value, plan.dos_command));
}

// What a LOGON_CMD line holding `value` is given: its chain when the answer kept it (K),
// the lister's command when it is to be replaced, nothing when it stays.
std::optional<std::string> line_target(const LogonPlan& plan, const LogonAnswers& answers, const std::string& value) {
    if (const std::string now = by_this_path(plan, value); now != value) return now;  // ours, moved
    if (already(plan, value)) return std::nullopt;
    if (ours(plan, value)) return plan.logon_cmd;
    if (kept(answers.keep, value)) return std::nullopt;
    if (kept(answers.chain, value)) {
        const std::string to = chain_command(plan, value, plan.native);
        if (to.empty()) return std::nullopt;  // no chain could be made for it: it stays
        return to;
    }
    return plan.logon_cmd;
}

// The LOGON_CMD edit alone: the lines some node takes that run another command not kept, and
// for 5.x the [WWIV] line where there is none. Nothing when 5.x needs [WWIV] and there is none.
std::optional<HostKeyEdit> logon_cmd_edit(const HostIni& ini, const LogonPlan& plan, const LogonAnswers& answers) {
    HostKeyEdit edit;
    const HostReader reader = ini_reader(plan.tree);
    for (const IniTake& t : ini_takes(ini, plan, reader, kLogonKey))
        if (const std::optional<std::string> to = line_target(plan, answers, t.value))
            edit.sets.push_back({t.line, kLogonKey, *to});
    // 4.x falls back on CONFIG.DAT's event; 5.x needs the key in [WWIV].
    if (reader == HostReader::v4 || host_key_line(ini, reader, 0, kLogonKey)) return edit;
    const std::vector<size_t> blocks = host_blocks(ini, reader, "WWIV");
    if (blocks.empty()) return std::nullopt;
    // A line 5.x passes over only for its key's letter case is put right rather than doubled.
    std::optional<size_t> folded;
    for (const size_t header : blocks)
        for (size_t i = header + 1; i < ini.lines.size(); ++i) {
            const HostLineView v = view_host_line(ini, i, HostReader::v5);
            if (v.kind == HostLineView::Kind::header) break;
            if (v.kind == HostLineView::Kind::key && strcasecmp(v.name.c_str(), kLogonKey) == 0) folded = i;
        }
    if (folded)
        edit.sets.push_back({*folded, kLogonKey, plan.logon_cmd});
    else
        edit.adds.push_back({last_key_line_of_block(ini, blocks.front()), kLogonKey, plan.logon_cmd});
    return edit;
}

// Where a node's LOGON_CMD is after the edit: an existing line, or the line a new one follows.
struct Place {
    bool added = false;
    size_t line = 0;
    bool runs_ours = false;
};

Place place_after(const HostIni& ini, const HostKeyEdit& edit, const LogonPlan& plan, int node) {
    Place p;
    if (const std::optional<size_t> line = host_key_line(ini, HostReader::v5, node, kLogonKey)) {
        p.line = *line;
        bool set = false;
        for (const HostKeyEdit::Set& s : edit.sets) set = set || s.line == *line;
        p.runs_ours = set || ours(plan, view_host_line(ini, *line, HostReader::v5).value);
        return p;
    }
    for (const HostKeyEdit::Set& s : edit.sets)
        if (section_of(ini, s.line, HostReader::v5) == "WWIV") {  // a folded key put right
            p.line = s.line;
            p.runs_ours = true;
            return p;
        }
    if (!edit.adds.empty()) {
        p.added = true;
        p.line = edit.adds.front().after;
        p.runs_ours = true;
    }
    return p;
}

std::string spawn_of(const HostIni& ini, int node) {
    const std::optional<size_t> line = host_key_line(ini, HostReader::v5, node, kSpawnKey);
    return line ? view_host_line(ini, *line, HostReader::v5).value : std::string();
}

// The SPAWNOPT[LOGON] changes, given the LOGON_CMD edit: each node that will run the lister
// without STDIO gets it, on the line it reads when every node reading that line runs the
// lister, else on a new line beside its LOGON_CMD; a node that keeps its own command keeps
// the spawn options it had.
void add_spawn_edit(const HostIni& ini, HostKeyEdit& edit, const LogonPlan& plan, const LogonAnswers& answers,
                    std::vector<LogonQuestion>* questions) {
    const std::vector<int> nodes = all_nodes(ini, plan);
    std::vector<Place> places;
    for (const int n : nodes) places.push_back(place_after(ini, edit, plan, n));
    auto runs_ours = [&](int node) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == node) return places[i].runs_ours;
        return false;
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!places[i].runs_ours) continue;
        const std::optional<size_t> line = host_key_line(ini, HostReader::v5, nodes[i], kSpawnKey);
        const std::string value = line ? view_host_line(ini, *line, HostReader::v5).value : std::string();
        if (has_stdio(value)) continue;
        bool shared_with_others = false;
        if (line)
            for (const int m : nodes)
                if (host_key_line(ini, HostReader::v5, m, kSpawnKey) == line && !runs_ours(m)) shared_with_others = true;
        if (line && !shared_with_others) {
            if (!value.empty()) {
                if (questions != nullptr) {
                    const std::string section = section_of(ini, *line, HostReader::v5);
                    bool listed = false;
                    for (LogonQuestion& q : *questions)
                        if (q.shown == value) {
                            listed = true;
                            if (std::find(q.sections.begin(), q.sections.end(), section) == q.sections.end())
                                q.sections.push_back(section);
                        }
                    if (!listed) questions->push_back({LogonQuestion::Kind::spawn, value, {section}});
                }
                if (kept(answers.keep_spawn, value)) continue;
            }
            bool set = false;
            for (const HostKeyEdit::Set& s : edit.sets) set = set || s.line == *line;
            // STDIO joins the options the sysop gave (the host looks for each word in the value).
            if (!set) edit.sets.push_back({*line, kSpawnKey, value.empty() ? std::string("STDIO") : value + ",STDIO"});
            continue;
        }
        // A line of its own beside the node's LOGON_CMD (after the new one where it is added),
        // after the lines that carry on its comment.
        const size_t after = places[i].added ? places[i].line : comment_carried_to(ini, places[i].line);
        bool there = false;
        for (const HostKeyEdit::Add& a : edit.adds) there = there || (a.after == after && a.key == kSpawnKey);
        if (!there) edit.adds.push_back({after, kSpawnKey, "STDIO"});
    }
    // A node that keeps another command keeps what it read.
    const HostIni edited = parse_host_ini(edited_host_ini(ini, edit));
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (places[i].runs_ours || nodes[i] == 0) continue;
        const std::string before = spawn_of(ini, nodes[i]);
        if (spawn_of(edited, nodes[i]) == before) continue;
        const std::optional<size_t> own = host_key_line(ini, HostReader::v5, nodes[i], kLogonKey);
        if (own && section_of(ini, *own, HostReader::v5) == "WWIV-" + std::to_string(nodes[i]))
            edit.adds.push_back({comment_carried_to(ini, *own), kSpawnKey, before});
    }
}

std::vector<HostVersion> versions_of(HostTree tree) {
    if (tree == HostTree::v4) return {HostVersion::v4};
    if (tree == HostTree::v5_0_or_later) return {HostVersion::v5_0, HostVersion::v5_1};
    return {HostVersion::v5_1};
}

std::string refused(const std::string& why) { return "\n" + why; }

// Why nothing can be installed; "" when /INSTALL may go on.
std::string refusal_of(const HostFiles& f, const LogonPlan& plan, const InstallSetting& s, long config_size) {
    if (plan.dos_command.empty()) return refused(s.lister.refusal);
    if (f.tree != HostTree::v4) {
        // 5.x opens this exact name in its own directory only.
        if (!f.ini_here)
            return refused("This BBS reads its logon event from LOGON_CMD in wwiv.ini in its own directory, and there "
                           "is none here:");
        if (f.ini_name != "wwiv.ini")
            return refused("This BBS reads its logon event from wwiv.ini, in small letters, and this directory has " +
                           f.ini_name + ": rename it wwiv.ini.");
        if (!f.ini_read) return refused("Could not read " + f.ini_name + ":");
        if (!logon_cmd_edit(f.ini, plan, LogonAnswers{})) return refused(f.ini_name + " has no [WWIV] section to set LOGON_CMD in:");
    }
    if (plan.native) {
        if (const std::string why = unsafe_in_logon_cmd(plan.script_run, plan.shell); !why.empty()) {
            if (plan.shell == LogonShell::bash)
                return refused("The BBS runs LOGON_CMD through its shell, which would take apart the path " +
                               plan.script_path + " at " + why + " in it" +
                               ". Reach the BBS directory by a path without one (a symbolic link will do) and run "
                               "/INSTALL there.");
            return refused("The BBS starts LOGON_CMD as a command line, which would take apart the path " +
                           plan.script_run + " at " + why + " in it" +
                           (plan.script_run != plan.script_path ? "" : ", and it has no short (8.3) path without one") +
                           ". Reach the BBS directory by a path without one (a drive letter that subst gives it will "
                           "do) and run /INSTALL there.");
        }
        if (plan.shell == LogonShell::cmd)
            if (const size_t longest = expanded_length(plan.logon_cmd, f.bbs_dir, std::max(f.facts.instances, 1));
                longest > kMaxStartedCommand)
                return refused("The logon command " + plan.logon_cmd + " comes to as many as " +
                               std::to_string(longest) + " characters once the BBS puts in the path of its chain "
                               "file; it starts at most " + std::to_string(kMaxStartedCommand) +
                               ". Move the BBS to a directory with a shorter path.");
        if (f.script_here && !f.script_ours)
            return refused("The file " + plan.script_path +
                           " is not one that candlyte-config wrote: rename it, or remove it if nothing needs it.");
        if (!s.emulator.found) return refused(s.emulator.refusal);
        if (plan.script_text.empty()) return "";  // the script's own refusal is set by the caller
    }
    if (f.tree == HostTree::v5_1_or_later) return {};
    if (plan.dos_command.size() > kLogonEventMax) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "The logon command %s is %zu characters long; CONFIG.DAT holds at most %zu. Put %s in a "
                      "directory whose DOS path is at most %zu characters long.",
                      plan.dos_command.c_str(), plan.dos_command.size(), kLogonEventMax, kListerName,
                      kLogonEventMax - (plan.dos_command.size() - program_directory(plan.dos_command).size()));
        return line;
    }
    constexpr long field_end = HostConfig::logon_event_offset + HostConfig::logon_event_width;
    if (config_size >= 0 && config_size < field_end)
        return refused("CONFIG.DAT is " + std::to_string(config_size) +
                       " bytes long, too short to hold the logon event (bytes " +
                       std::to_string(HostConfig::logon_event_offset + 1) + " to " + std::to_string(field_end) + "):");
    return {};
}

}  // namespace

std::string chain_kept(const LogonPlan& plan, const std::string& value, bool native_side) {
    if (native_side) {
        for (const KeptCommand& k : plan.script_chains)
            if (same_native(plan, value, chain_script_command(plan.script_run, k, plan.shell == LogonShell::cmd)))
                return k.command;
        return {};
    }
    const std::string now = by_this_path(plan, value);
    for (const KeptCommand& k : plan.batch_chains)
        if (same_command(now, chain_batch_command(plan.bbs_dos, k))) return k.command;
    return {};
}

std::string by_this_path(const LogonPlan& plan, const std::string& value) {
    if (plan.native) return value;
    for (const auto& [old, now] : plan.moved_commands)
        if (same_command(value, old)) return now;
    return value;
}

bool same_command(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool is_our_command(const LogonPlan& plan, const std::string& value, bool native_side) {
    if (native_side) return ours(plan, value);
    return !plan.dos_command.empty() &&
           (same_command(by_this_path(plan, value), plan.dos_command) || !chain_kept(plan, value, false).empty());
}

std::string chain_command(const LogonPlan& plan, const std::string& kept, bool native_side) {
    const KeptCommand* k = chain_of(native_side ? plan.script_chains : plan.batch_chains, kept);
    if (k == nullptr) return {};
    return native_side ? chain_script_command(plan.script_run, *k, plan.shell == LogonShell::cmd)
                       : chain_batch_command(plan.bbs_dos, *k);
}

std::optional<std::string> config_event_target(const LogonPlan& plan, const LogonAnswers& answers) {
    bool config_runs = false;
    for (const NodeLogon& n : plan.now) config_runs = config_runs || n.from_config;
    const std::string& event = plan.event;
    if (!config_runs || plan.dos_command.empty()) return std::nullopt;
    // Ours already: written again only where the file holds it by another path.
    if (same_command(event, plan.dos_command) || !chain_kept(plan, event, false).empty())
        return plan.event_moved_from.empty() ? std::nullopt : std::optional<std::string>(event);
    if (kept(answers.keep, event)) return std::nullopt;
    if (kept(answers.chain, event)) {
        const std::string to = chain_command(plan, event, false);
        if (to.empty()) return std::nullopt;
        return to;
    }
    return plan.dos_command;
}

LogonPlan with_answers(const LogonPlan& plan, const LogonAnswers& answers, std::vector<std::string>& refused) {
    LogonPlan p = plan;
    auto free_number = [](const std::vector<KeptCommand>& chains, const std::vector<int>& taken) {
        for (int n = 1; n <= kMaxChains; ++n) {
            bool used = std::find(taken.begin(), taken.end(), n) != taken.end();
            for (const KeptCommand& k : chains) used = used || k.number == n;
            if (!used) return n;
        }
        return 0;
    };
    // Where each command answered K is run from: CONFIG.DAT's event and 4.x's lines are DOS
    // (a batch), a native host's LOGON_CMD is the script's.
    bool config_runs = false;
    for (const NodeLogon& n : plan.now) config_runs = config_runs || n.from_config;
    for (const std::string& c : answers.chain) {
        bool dos_side = config_runs && same_command(c, plan.event);
        bool native_side = false;
        for (const NodeLogon& n : plan.now)
            if (!n.from_config && same_command(n.runs, c)) (plan.native ? native_side : dos_side) = true;
        if (plan.native && !native_side && !dos_side) native_side = true;  // a line no node takes
        if (!plan.native && !dos_side) dos_side = true;
        if (native_side && chain_of(p.script_chains, c) == nullptr) {
            int n = free_number(p.script_chains, {});
            if (n == 0) {
                // All nine taken: the first that no line runs any more makes room.
                for (auto k = p.script_chains.begin(); k != p.script_chains.end() && n == 0; ++k) {
                    const auto& run = p.script_chains_run;
                    if (std::find(run.begin(), run.end(), k->number) != run.end()) continue;
                    n = k->number;
                    p.script_chains.erase(k);
                    break;
                }
            }
            const bool batch = p.shell == LogonShell::cmd;
            // A command starting with "@" is one the BBS runs itself (@basic:, its own
            // scripts), never through a shell: nothing but the BBS can run it first.
            const std::string fault =
                !c.empty() && c.front() == '@'
                    ? std::string("the BBS runs a command starting with @ itself (its own scripts), and only the BBS can")
                : batch ? batch_keep_fault(c)
                        : std::string();
            const std::string cmd = n == 0 ? std::string() : chain_script_command(p.script_run, {n, c}, batch);
            const size_t longest = batch ? expanded_length(cmd, p.script_plan.bbs_host, std::max(p.instances, 1)) : 0;
            if (n == 0)
                refused.push_back("No more commands can be kept in " + p.script_path + ": " + c + " stays as it is.");
            else if (!fault.empty())
                refused.push_back(p.script_path + " cannot keep " + c + ": " + fault + ". It stays as it is.");
            else if (longest > kMaxStartedCommand)
                refused.push_back("The logon command that would keep " + c + ", " + cmd + ", comes to as many as " +
                                  std::to_string(longest) + " characters once the BBS puts in its codes; it starts at "
                                  "most " + std::to_string(kMaxStartedCommand) + ": it stays as it is.");
            else {
                p.script_chains.push_back({n, c});
                p.script_chains_run.push_back(n);
            }
        }
        if (dos_side && chain_of(p.batch_chains, c) == nullptr) {
            const int n = free_number(p.batch_chains, p.foreign_batches);
            const std::string cmd = n == 0 ? std::string() : chain_batch_command(p.bbs_dos, {n, c});
            if (n == 0)
                refused.push_back("No more commands can be kept in batches of ours: " + c + " stays as it is.");
            else if (cmd.size() > kLogonEventMax)
                refused.push_back("The batch that would keep " + c + ", " + cmd + ", is " + std::to_string(cmd.size()) +
                                  " characters long; the BBS holds at most " + std::to_string(kLogonEventMax) +
                                  ": it stays as it is.");
            else
                p.batch_chains.push_back({n, c});
        }
    }
    p.script_plan.chains = p.script_chains;
    if (!p.script_text.empty()) {
        const LogonScript script = logon_script(p.script_plan);
        p.script_text = script.text;
    }
    return p;
}

HostFiles read_host_files(const HostConfig& config, const HostTreeFacts& facts, const DosView& view, LogonShell shell) {
    HostFiles f;
    f.shell = shell;
    f.facts = facts;
    f.tree = host_tree_of(facts);
    f.event = config.logon_event();
    f.ini_path = settings_name_of(facts);
    f.ini_here = platform::regular_file_exists(f.ini_path);
    f.ini_name = f.ini_here ? real_name(f.ini_path) : f.ini_path;
    if (f.ini_here) {
        f.ini_read = read_host_ini(f.ini_path, f.ini);
        if (!f.ini_read) f.ini_error = errno;
    }
    f.bbs_dir = platform::current_dir_host();
    f.bbs_short = f.bbs_dir.empty() ? f.bbs_dir : platform::short_host_path(f.bbs_dir);
    // Short, as the lister's own path is: a DOS program can be named by it from anywhere.
    const std::string dos = platform::current_dir_dos();
    if (platform::has_drive_letter(dos))
        f.bbs_dos = platform::short_dos_path(dos);
    else
        f.bbs_dos = view.dos_of(f.bbs_dir);
    // The record of what /INSTALL replaced.
    f.record_path = record_name(facts.lower_case || f.tree != HostTree::v4);
    if (platform::regular_file_exists(f.record_path)) {
        f.record_here = true;
        f.record_path = platform::host_path(f.record_path);
        platform::FileHandle fd(platform::robust_open(f.record_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
        std::string text(kScriptMax + 1, '\0');
        const ssize_t got = fd ? platform::robust_read_full(fd.get(), text.data(), text.size()) : -1;
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        if (text.size() > kScriptMax) {
            f.record_here = false;
            f.record_too_long = true;
        } else {
            f.record = parse_record(text);
        }
    } else {
        f.record_path = f.bbs_dir + "/" + f.record_path;
    }
    // Our chain batches.
    for (int n = 1; n <= kMaxChains; ++n) {
        const std::string name = chain_batch_name(n);
        if (!platform::regular_file_exists(name)) continue;
        std::string text;
        const std::string host = platform::host_path(name);
        platform::FileHandle fd(platform::robust_open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
        text.resize(kScriptMax);
        const ssize_t got = fd ? platform::robust_read_full(fd.get(), text.data(), text.size()) : -1;
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        if (const std::optional<KeptCommand> k = parse_chain_batch(text, n))
            f.batch_chains.push_back(*k);
        else
            f.foreign_batches.push_back(n);
    }
    // Our script, when a file of its name is here (never followed through a link).
    const std::string script = f.bbs_dir + "/" + logon_script_name(shell);
    struct stat st;
    if (platform::robust_lstat(script.c_str(), st)) {
        f.script_here = true;
        if (S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= kScriptMax) {
            platform::FileHandle fd(platform::robust_open(script.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
            std::string text(static_cast<size_t>(st.st_size), '\0');
            const ssize_t n = fd ? platform::robust_read_full(fd.get(), text.data(), text.size()) : -1;
            if (n >= 0) {
                text.resize(static_cast<size_t>(n));
                f.script_ours = is_our_logon_script(text);
                if (f.script_ours) f.script_text = text;
            }
        }
    }
    return f;
}

bool LogonPlan::installed() const {
    if (!event_moved_from.empty()) return false;
    for (const NodeLogon& n : now)
        if (!n.lister || (!n.from_config && by_this_path(*this, n.runs) != n.runs)) return false;
    return !native || script_current;
}

std::vector<NodeLogon> node_logons(const HostFiles& f, const LogonPlan& plan) {
    const HostIni* ini = f.ini_read ? &f.ini : nullptr;
    std::vector<int> nodes;
    if (f.tree != HostTree::v4 && f.facts.instances > 0) {
        // The nodes config.json says the BBS runs.
        for (int n = 1; n <= f.facts.instances; ++n) nodes.push_back(n);
    } else {
        nodes = ini != nullptr ? host_nodes(*ini) : std::vector<int>();
        nodes.insert(nodes.begin(), 0);
    }
    std::vector<NodeLogon> out;
    for (const HostVersion v : versions_of(f.tree)) {
        if (v == HostVersion::v5_0) {  // reads CONFIG.DAT's event for every node
            NodeLogon n{v, 0, f.event, true, {}, {}, false, false, chain_kept(plan, f.event, false)};
            n.lister = !plan.dos_command.empty() && (same_command(f.event, plan.dos_command) || !n.kept.empty());
            out.push_back(n);
            continue;
        }
        const HostReader reader = v == HostVersion::v4 ? HostReader::v4 : HostReader::v5;
        for (const int node : nodes) {
            NodeLogon n;
            n.version = v;
            n.node = node;
            const std::optional<size_t> line = ini != nullptr ? host_key_line(*ini, reader, node, kLogonKey) : std::nullopt;
            if (line) {
                n.runs = view_host_line(*ini, *line, reader).value;
                n.section = section_of(*ini, *line, reader);
            } else if (v == HostVersion::v4) {
                n.runs = f.event;
                n.from_config = true;
            }
            if (v == HostVersion::v5_1 && ini != nullptr) n.spawn = spawn_of(*ini, node);
            n.kept = chain_kept(plan, n.runs, !n.from_config && plan.native);
            if (n.from_config)
                n.lister = !plan.dos_command.empty() && (same_command(n.runs, plan.dos_command) || !n.kept.empty());
            else if (!plan.logon_cmd.empty()) {
                const bool runs = already(plan, n.runs);
                n.lister = runs && (!plan.needs_stdio || has_stdio(n.spawn));
                n.hidden = runs && !n.lister;
            }
            out.push_back(n);
        }
    }
    return out;
}

namespace {

// A DOS command by this run's path, where `command` is one of ours by another
// ("C:\CANDLY1.BAT %1" read with the tree on D: is "D:\CANDLY1.BAT %1"; the lister's own
// command becomes the lister's by this run's path); "" for any other.
std::string moved_command_of_ours(const std::string& command, const LogonPlan& plan) {
    if (command.empty() || plan.bbs_dos.empty() || is_our_command(plan, command, false)) return {};
    const size_t blank = command.find(' ');
    const std::string program = command.substr(0, blank);
    const size_t name = program.find_last_of("\\:");
    if (name == std::string::npos) return {};
    // The lister itself, wherever this run finds it.
    const std::string lister = plan.dos_command.substr(0, plan.dos_command.find(' '));
    const size_t lister_name = lister.find_last_of("\\:");
    if (lister_name != std::string::npos && same_command(program.substr(name + 1), lister.substr(lister_name + 1)) &&
        same_command(command.substr(program.size()), plan.dos_command.substr(lister.size())))
        return plan.dos_command;
    const std::string moved = dos_file_in(plan.bbs_dos, program.substr(name + 1)) +
                              (blank == std::string::npos ? std::string() : command.substr(blank));
    return is_our_command(plan, moved, false) ? moved : std::string();
}

// Whether our record says we wrote `command` (as CONFIG.DAT's event, or on a settings line).
bool recorded_as_written(const HostFiles& f, const std::string& command, bool event) {
    return std::any_of(f.record.entries.begin(), f.record.entries.end(), [&](const RecordEntry& e) {
        return (e.kind == RecordEntry::Kind::event) == event && same_command(e.written, command);
    });
}

LogonPlan plan_as_read(const HostFiles& f, const InstallSetting& s,
                       const std::vector<std::pair<std::string, std::string>>& moved = {});

}  // namespace

// Our own commands by another DOS path (the tree read through another drive letter since)
// are found by what our record says we wrote, and planned by this run's path.
LogonPlan plan_logon(const HostFiles& f, const InstallSetting& s) {
    LogonPlan plan = plan_as_read(f, s);
    const std::string event = recorded_as_written(f, f.event, true) ? moved_command_of_ours(f.event, plan) : "";
    std::vector<std::pair<std::string, std::string>> lines;
    if (!plan.native)
        for (const RecordEntry& e : f.record.entries) {
            if (e.kind == RecordEntry::Kind::event) continue;
            const std::string now = moved_command_of_ours(e.written, plan);
            const bool listed = std::any_of(lines.begin(), lines.end(),
                                            [&](const auto& l) { return same_command(l.first, e.written); });
            if (!now.empty() && !listed) lines.push_back({e.written, now});
        }
    if (event.empty() && lines.empty()) return plan;
    HostFiles restated = f;
    if (!event.empty()) restated.event = event;
    LogonPlan p = plan_as_read(restated, s, lines);
    if (!event.empty()) p.event_moved_from = f.event;
    return p;
}

namespace {

LogonPlan plan_as_read(const HostFiles& f, const InstallSetting& s,
                       const std::vector<std::pair<std::string, std::string>>& moved) {
    LogonPlan plan;
    plan.moved_commands = moved;
    plan.tree = f.tree;
    plan.event = f.event;
    plan.instances = f.facts.instances;
    plan.bbs_dos = f.bbs_dos;
    plan.batch_chains = f.batch_chains;
    plan.foreign_batches = f.foreign_batches;
    if (f.script_ours) plan.script_chains = parse_script_chains(f.script_text);
    plan.dos_command = s.lister.command;
    plan.note = s.lister.note;
    plan.ini_only = f.tree == HostTree::v5_1_or_later;
    plan.native = f.tree != HostTree::v4 && s.native_host;
    plan.shell = s.shell;
    plan.logon_cmd = plan.dos_command;
    if (plan.native) {
        plan.needs_stdio = true;
        const char* name = logon_script_name(s.shell);
        if (s.shell == LogonShell::cmd) {
            // CreateProcess splits the command line at blanks: the short path has none.
            plan.script_path = dos_file_in(f.bbs_dir, name);
            plan.script_run = unsafe_in_logon_cmd(plan.script_path, s.shell).empty() ? plan.script_path
                                                                                     : dos_file_in(f.bbs_short, name);
        } else {
            plan.script_path = plan.script_run = f.bbs_dir + "/" + name;
        }
        plan.logon_cmd = logon_script_command(plan.script_run);
        // The script's chains that a LOGON_CMD line of any section still runs; the others'
        // commands were changed since, and their numbers may be taken again.
        for (const KeptCommand& k : plan.script_chains) {
            const std::string cmd = chain_script_command(plan.script_run, k, plan.shell == LogonShell::cmd);
            bool runs = false;
            for (size_t i = 0; f.ini_read && i < f.ini.lines.size() && !runs; ++i) {
                const HostLineView v = view_host_line(f.ini, i, HostReader::v5);
                runs = v.kind == HostLineView::Kind::key && strcasecmp(v.name.c_str(), kLogonKey) == 0 &&
                       same_native(plan, v.value, cmd);
            }
            if (runs) plan.script_chains_run.push_back(k.number);
        }
    }
    std::string script_refusal;
    if (plan.native && s.emulator.found && !plan.dos_command.empty()) {
        const Emulator& e = *s.emulator.found;
        plan.emulator = std::string(e.name()) + " (" + e.path + ")";
        LogonScriptPlan sp;
        sp.emulator = e;
        sp.bbs_host = f.bbs_dir;
        sp.bbs_dos = f.bbs_dos;
        sp.lister_dos = plan.dos_command.substr(0, plan.dos_command.size() - 2);  // without " L"
        sp.time_limit = s.time_limit;
        sp.chains = plan.script_chains;
        sp.view = s.view;
        sp.shell = s.shell;
        plan.script_plan = sp;
        const LogonScript script = logon_script(sp);
        plan.script_text = script.text;
        script_refusal = script.refusal;
        plan.script_current = f.script_ours && f.script_text == script.text && !script.text.empty();
        plan.keyless = e.kind == Emulator::Kind::dosbox || s.shell == LogonShell::cmd;
        plan.time_limit = s.shell == LogonShell::cmd ? 0 : s.time_limit;
    }
    plan.refusal = refusal_of(f, plan, s, f.facts.config_size);
    if (plan.refusal.empty() && !script_refusal.empty()) plan.refusal = refused(script_refusal);
    plan.now = node_logons(f, plan);

    // The questions: CONFIG.DAT's event where a node falls back on it, then each LOGON_CMD
    // value some node runs that is neither the lister nor ours from before.
    bool config_runs = false;
    for (const NodeLogon& n : plan.now) config_runs = config_runs || n.from_config;
    if (config_runs && !f.event.empty() && !is_our_command(plan, f.event, false))
        plan.questions.push_back({LogonQuestion::Kind::config_event, f.event, {}});
    if (f.ini_read)
        for (const IniTake& t : ini_takes(f.ini, plan, ini_reader(f.tree), kLogonKey)) {
            if (t.value.empty() || ours(plan, t.value)) continue;
            if (config_runs && same_command(t.value, f.event)) continue;  // asked already
            LogonQuestion* q = nullptr;
            for (LogonQuestion& o : plan.questions)
                if (o.kind == LogonQuestion::Kind::logon_cmd && o.shown == t.value) q = &o;
            if (q == nullptr) q = &plan.questions.emplace_back(LogonQuestion{LogonQuestion::Kind::logon_cmd, t.value, {}});
            if (std::find(q->sections.begin(), q->sections.end(), t.section) == q->sections.end())
                q->sections.push_back(t.section);
        }
    return plan;
}

}  // namespace

std::string waiting_lister_fault(const LogonPlan& plan, bool lister_waits_for_key) {
    if (!plan.keyless || !lister_waits_for_key) return {};
    if (plan.time_limit == 0)
        return "The lister waits for a key after the listing (PAUSE_SCREEN=Yes), and DOSBox gives it none: each logon "
               "waits for a key pressed in DOSBox's window on this machine, however long that takes, since a batch "
               "file cannot end DOSBox after a time. Set PAUSE_SCREEN=No (candlyte-config --set PAUSE_SCREEN=No).";
    return "The lister waits for a key after the listing (PAUSE_SCREEN=Yes), and DOSBox gives it none: each logon "
           "waits " + std::to_string(plan.time_limit) +
           " seconds for it. Set PAUSE_SCREEN=No (candlyte-config --set PAUSE_SCREEN=No), or run the lister with "
           "dosemu2 (candlyte-config /INSTALL --emulator dosemu).";
}

std::vector<LogonQuestion> spawn_questions(const HostIni& ini, const LogonPlan& plan, const LogonAnswers& answers) {
    std::vector<LogonQuestion> out;
    if (!plan.needs_stdio) return out;
    std::optional<HostKeyEdit> edit = logon_cmd_edit(ini, plan, answers);
    if (!edit) return out;
    LogonAnswers without_spawn = answers;
    without_spawn.keep_spawn.clear();
    add_spawn_edit(ini, *edit, plan, without_spawn, &out);
    return out;
}

std::optional<HostKeyEdit> settings_edit(const HostIni& ini, const LogonPlan& plan, const LogonAnswers& answers) {
    std::optional<HostKeyEdit> edit = logon_cmd_edit(ini, plan, answers);
    if (edit && plan.needs_stdio) add_spawn_edit(ini, *edit, plan, answers, nullptr);
    return edit;
}

bool writes_config_event(const LogonPlan& plan, const LogonAnswers& answers) {
    // A 5.0 host runs CONFIG.DAT's event; 4.x where a node has no LOGON_CMD line.
    return config_event_target(plan, answers).has_value();
}

std::string who(const std::vector<int>& nodes, bool any_sections) {
    std::vector<std::string> names;
    bool others = false;
    for (const int n : nodes)
        if (n == 0)
            others = true;
        else
            names.push_back(std::to_string(n));
    if (others && !any_sections) return "every node";
    std::string out = names.empty() ? "" : names.size() == 1 ? "node " : "nodes ";
    for (size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() && !others ? " and " : ", ") + names[i];
    if (others) out += std::string(names.empty() ? "" : " and ") + "the nodes without a [WWIV-<n>] section";
    return out;
}

std::string where(const std::vector<std::string>& sections) {
    bool only_main = true;
    std::string list;
    for (const std::string& sec : sections) {
        only_main = only_main && strcasecmp(sec.c_str(), "WWIV") == 0;
        list += (list.empty() ? "[" : ", [") + sec + "]";
    }
    return only_main ? std::string() : " in " + list;
}

std::string shortfall_lines(const std::vector<NodeLogon>& runs, const LogonPlan& plan) {
    std::string out;
    bool any_sections = false;
    for (const NodeLogon& r : runs) any_sections = any_sections || r.node != 0;
    // What keeps a node from the lister: another command, or spawn options without STDIO.
    auto why = [](const NodeLogon& r) { return r.hidden ? "\x01" + r.spawn : r.runs; };
    for (const HostVersion v : versions_of(plan.tree)) {
        std::vector<std::string> done;
        size_t of_version = 0;
        for (const NodeLogon& r : runs) of_version += r.version == v;
        for (const NodeLogon& r : runs) {
            if (r.version != v || r.lister || std::find(done.begin(), done.end(), why(r)) != done.end()) continue;
            done.push_back(why(r));
            std::vector<int> nodes;
            for (const NodeLogon& o : runs)
                if (o.version == v && !o.lister && why(o) == why(r)) nodes.push_back(o.node);
            const bool one = nodes.size() == 1 && nodes.front() != 0;
            const char* under = plan.tree != HostTree::v5_0_or_later ? ""
                                : v == HostVersion::v5_0          ? " under 5.0"
                                                                  : " under 5.1 and later";
            // All the nodes of the version share it: every node.
            const bool all = nodes.size() == of_version;
            const std::string whom = all ? std::string("every node") : who(nodes, any_sections);
            if (r.hidden)
                out += "\nThe lister is not shown to the callers of " + whom + under + ": SPAWNOPT[LOGON] is " +
                       (r.spawn.empty() ? std::string("not set") : r.spawn) + ", without STDIO.\n";
            else
                out += "\nThe lister is not the logon event of " + whom + under + ": " +
                       (one && !all ? "it runs " : "they run ") + (r.runs.empty() ? std::string("nothing") : r.runs) +
                       ".\n";
        }
    }
    return out;
}

// SPDX-License-Identifier: Apache-2.0
// The /INSTALL dialogue: enters "<lister directory>\CANDLYTE.EXE L" as the BBS's logon event,
// where the BBS really reads it, or says why it cannot.
#include "driver/install.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>
#include <cstdio>

#include "dosenv/shared_file.h"
#include "driver/host/host_tree.h"
#include "inifile/ini_key.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/find_file.h"
#include "platform/robust_io.h"
#include "platform/self_path.h"

namespace {

constexpr size_t kLogonEventMax = HostConfig::logon_event_width - 1;
constexpr const char* kLister = "CANDLYTE.EXE";
constexpr const char* kHeading = "\nCandlyte v1.22 Logon Event Installation\n\n";
constexpr const char* kAlready = "\nCandlyte v1.22 has already been installed.\n";
constexpr const char* kNothing = " Nothing was installed.\n";

bool same_command(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// One answer (a key, or a line of a pipe), upper-cased; Y at once when every question is to be answered so.
// The end of the input counts as no.
char ask(const InstallOptions& options) {
    if (options.assume_yes) return 'Y';
    const int key = platform::console_answer();
    return key < 0 ? '\0' : static_cast<char>(std::toupper(key));
}

char ask_and_echo(const char* question, const InstallOptions& options) {
    platform::console_printf("%s", question);
    const char answer = ask(options);
    platform::console_printf(answer == 'Y' ? "Yes\n\n" : "No\n");
    return answer;
}

constexpr const char* kLogonKey = "LOGON_CMD";

HostReader ini_reader(HostTree tree) { return tree == HostTree::v4 ? HostReader::v4 : HostReader::v5; }

// The section a line lies in, as written in its header.
std::string section_of(const HostIni& ini, size_t line, HostReader reader) {
    for (size_t i = line; i-- > 0;) {
        const HostLineView v = view_host_line(ini, i, reader);
        if (v.kind == HostLineView::Kind::header) return v.name;
    }
    return {};
}

// A line the host takes LOGON_CMD from for some node, with what it runs.
struct IniTake {
    size_t line;
    std::string value;
    std::string section;
};

std::vector<IniTake> ini_takes(const HostIni& ini, HostReader reader) {
    std::vector<int> nodes = host_nodes(ini);
    nodes.insert(nodes.begin(), 0);
    std::vector<IniTake> out;
    for (const int node : nodes) {
        const std::optional<size_t> line = host_key_line(ini, reader, node, kLogonKey);
        if (!line) continue;
        bool seen = false;
        for (const IniTake& t : out) seen = seen || t.line == *line;
        if (!seen) out.push_back({*line, view_host_line(ini, *line, reader).value, section_of(ini, *line, reader)});
    }
    std::sort(out.begin(), out.end(), [](const IniTake& a, const IniTake& b) { return a.line < b.line; });
    return out;
}

bool kept(const std::vector<std::string>& keep, const std::string& value) {
    for (const std::string& k : keep)
        if (same_command(k, value)) return true;
    return false;
}

// What must change in the settings file so that every node runs `command`, leaving the
// lines that run a command in `keep`. Nothing when the file has no [WWIV] section for a key
// the 5.x reader would find.
std::optional<HostKeyEdit> plan_ini(const HostIni& ini, HostTree tree, const std::string& command,
                                    const std::vector<std::string>& keep) {
    HostKeyEdit edit;
    const HostReader reader = ini_reader(tree);
    for (const IniTake& t : ini_takes(ini, reader))
        if (!same_command(t.value, command) && !kept(keep, t.value)) edit.lines.push_back(t.line);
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
        edit.lines.push_back(*folded);
    else
        edit.add_after = last_key_line_of_block(ini, blocks.front());
    return edit;
}

bool changes_nothing(const HostKeyEdit& e) { return e.lines.empty() && !e.add_after; }

// The commands other than the lister that some node runs from the settings file, each with
// the sections it is set in, in the order of the file.
struct Shown {
    std::string command;
    std::vector<std::string> sections;
};
std::vector<Shown> shown_commands(const HostIni& ini, HostTree tree, const std::string& command) {
    std::vector<Shown> out;
    for (const IniTake& t : ini_takes(ini, ini_reader(tree))) {
        if (t.value.empty() || same_command(t.value, command)) continue;
        Shown* s = nullptr;
        for (Shown& o : out)
            if (o.command == t.value) s = &o;
        if (s == nullptr) s = &out.emplace_back(Shown{t.value, {}});
        bool listed = false;
        for (const std::string& sec : s->sections) listed = listed || sec == t.section;
        if (!listed) s->sections.push_back(t.section);
    }
    return out;
}

// "" when every section is [WWIV] (in any letter case), else " in [WWIV-1], [WWIV]".
std::string where(const Shown& s) {
    bool only_main = true;
    std::string list;
    for (const std::string& sec : s.sections) {
        only_main = only_main && strcasecmp(sec.c_str(), "WWIV") == 0;
        list += (list.empty() ? "[" : ", [") + sec + "]";
    }
    return only_main ? std::string() : " in " + list;
}

// Carries the plan out on the file as it is then.
IniKeyWrite write_ini_plan(const std::string& path, HostTree tree, const std::string& command,
                           const std::vector<std::string>& keep) {
    return write_host_key(path, kLogonKey, command,
                          [&](const HostIni& ini) { return plan_ini(ini, tree, command, keep); });
}

// The settings file's name as it lies in the directory ("wwiv.ini", "WWIV.INI").
std::string real_name(const std::string& path) {
    const std::string host = platform::host_path(path);
    const std::string& name = host.empty() ? path : host;
    return name.substr(name.find_last_of("/\\") + 1);
}

// ---- what each node runs ------------------------------------------------------------------

enum class Version { v4, v5_0, v5_1 };

std::vector<Version> versions_of(HostTree tree) {
    if (tree == HostTree::v4) return {Version::v4};
    if (tree == HostTree::v5_0_or_later) return {Version::v5_0, Version::v5_1};
    return {Version::v5_1};
}

// What one node (0: every node without a section of its own) of one version runs at logon.
struct NodeRun {
    Version version;
    int node;
    std::string runs;
    bool from_config;  // CONFIG.DAT's event
};

// Every node of every version that may run the tree; `ini` is null when the BBS directory
// has no settings file.
std::vector<NodeRun> node_runs(const HostIni* ini, HostTree tree, const std::string& event) {
    std::vector<int> nodes = ini != nullptr ? host_nodes(*ini) : std::vector<int>();
    nodes.insert(nodes.begin(), 0);
    std::vector<NodeRun> out;
    for (const Version v : versions_of(tree)) {
        if (v == Version::v5_0) {  // reads CONFIG.DAT's event for every node
            out.push_back({v, 0, event, true});
            continue;
        }
        const HostReader reader = v == Version::v4 ? HostReader::v4 : HostReader::v5;
        for (const int node : nodes) {
            const std::optional<size_t> line =
                ini != nullptr ? host_key_line(*ini, reader, node, kLogonKey) : std::nullopt;
            if (line)
                out.push_back({v, node, view_host_line(*ini, *line, reader).value, false});
            else if (v == Version::v4)
                out.push_back({v, node, event, true});
            else
                out.push_back({v, node, std::string(), false});  // no logon event at all
        }
    }
    return out;
}

// "node 2", "nodes 1 and 2", "every node", "the nodes without a [WWIV-<n>] section"...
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

// One line for each command other than `command` that some nodes run: which nodes, and what.
std::string shortfall_lines(const std::vector<NodeRun>& runs, HostTree tree, const std::string& command) {
    std::string out;
    bool any_sections = false;
    for (const NodeRun& r : runs) any_sections = any_sections || r.node != 0;
    for (const Version v : versions_of(tree)) {
        std::vector<std::string> done;
        for (const NodeRun& r : runs) {
            if (r.version != v || same_command(r.runs, command) || kept(done, r.runs)) continue;
            done.push_back(r.runs);
            std::vector<int> nodes;
            for (const NodeRun& o : runs)
                if (o.version == v && o.runs == r.runs) nodes.push_back(o.node);
            const bool one = nodes.size() == 1 && nodes.front() != 0;
            const char* under = tree != HostTree::v5_0_or_later ? "" : v == Version::v5_0 ? " under 5.0" : " under 5.1 and later";
            out += "\nThe lister is not the logon event of " + who(nodes, any_sections) + under + ": " +
                   (one ? "it runs " : "they run ") + (r.runs.empty() ? std::string("nothing") : r.runs) + ".\n";
        }
    }
    return out;
}

bool all_run(const std::vector<NodeRun>& runs, const std::string& command) {
    for (const NodeRun& r : runs)
        if (!same_command(r.runs, command)) return false;
    return true;
}

// Puts the new event into CONFIG.DAT: the whole 4.x image when the file is that long, else
// only the event's own bytes (a 5.0 record has another layout after them; a shorter file is
// not to grow).
bool write_config_event(const platform::FileHandle& fd, const HostConfig& config, HostTree tree) {
    if (tree == HostTree::v4 && seek_shared(fd, 0, SEEK_END) == static_cast<int32_t>(kHostConfigSize))
        return seek_shared(fd, 0, SEEK_SET) == 0 &&
               write_shared(fd, config.image, static_cast<uint16_t>(kHostConfigSize)) ==
                   static_cast<int>(kHostConfigSize);
    constexpr off_t at = HostConfig::logon_event_offset;
    constexpr size_t width = HostConfig::logon_event_width;
    return seek_shared(fd, at, SEEK_SET) == at &&
           write_shared(fd, config.image + at, static_cast<uint16_t>(width)) == static_cast<int>(width);
}

// The settings file the BBS reads its LOGON_CMD from: the one in its own directory.
std::string host_ini_path() { return settings_file_name(); }

bool host_ini_here(const std::string& path) { return platform::regular_file_exists(path); }

}  // namespace

bool logon_event_only_in_ini(const platform::FileHandle&) { return host_tree() == HostTree::v5_1_or_later; }

std::string logon_event_shortfall(const std::string& ini_path, const HostConfig& config, const std::string& command) {
    const HostTree tree = host_tree();
    HostIni ini;
    const bool have_ini = read_host_ini(ini_path, ini);
    std::vector<std::string> why;
    auto add = [&why](const std::string& s) {
        if (std::find(why.begin(), why.end(), s) == why.end()) why.push_back(s);
    };
    const HostReader reader = ini_reader(tree);
    if (tree != HostTree::v5_1_or_later) {
        // 5.0 runs CONFIG.DAT's event; 4.x for every node without a LOGON_CMD line.
        bool falls_back = tree == HostTree::v5_0_or_later || !have_ini;
        if (have_ini && tree == HostTree::v4) {
            std::vector<int> nodes = host_nodes(ini);
            nodes.push_back(0);
            for (const int node : nodes) falls_back = falls_back || !host_key_line(ini, reader, node, kLogonKey);
        }
        if (falls_back && !same_command(config.logon_event(), command))
            add("CONFIG.DAT runs '" + config.logon_event() + "'");
    }
    if (tree != HostTree::v4) {
        const std::string host = platform::host_path(ini_path);
        if (host.substr(host.find_last_of('/') + 1) != "wwiv.ini") add("the BBS reads wwiv.ini, which is not here");
    }
    if (!have_ini) {
        if (tree != HostTree::v4) add("WWIV.INI cannot be read");
    } else {
        for (const IniTake& t : ini_takes(ini, reader))
            if (!same_command(t.value, command))
                add("LOGON_CMD of [" + t.section + "] in " + real_name(ini_path) + " runs '" + t.value + "' instead");
        if (tree != HostTree::v4 && !host_key_line(ini, reader, 0, kLogonKey))
            add("the BBS runs LOGON_CMD of " + real_name(ini_path) + ", which [WWIV] does not set");
    }
    std::string out;
    for (const std::string& w : why) out += (out.empty() ? "" : "; ") + w;
    return out;
}

std::string install_refusal(const std::string& program_path, const HostConfig& config, long config_size) {
    const LogonCommand found = find_logon_command(program_path, config);
    const std::string& command = found.command;
    auto refused = [](const std::string& why) { return "\n" + why; };
    if (command.empty()) return refused(found.refusal);
    const HostTree tree = host_tree();
    const std::string path = host_ini_path();
    if (tree != HostTree::v4) {
        // 5.x opens this exact name in its own directory only.
        if (!host_ini_here(path))
            return refused("This BBS reads its logon event from LOGON_CMD in wwiv.ini in its own directory, and there "
                           "is none here:");
        const std::string name = real_name(path);
        if (name != "wwiv.ini")
            return refused("This BBS reads its logon event from wwiv.ini, in small letters, and this directory has " +
                           name + ": rename it wwiv.ini.");
        HostIni ini;
        if (!read_host_ini(path, ini)) return refused("Could not read " + name + ":");
        if (!plan_ini(ini, tree, command, {})) return refused(name + " has no [WWIV] section to set LOGON_CMD in:");
    }
    if (tree == HostTree::v5_1_or_later) return {};
    if (command.size() > kLogonEventMax) {
        char line[400];
        std::snprintf(line, sizeof line,
                      "The logon command %s is %zu characters long; CONFIG.DAT holds at most %zu. Put %s in a "
                      "directory whose DOS path is at most %zu characters long.",
                      command.c_str(), command.size(), kLogonEventMax, kLister,
                      kLogonEventMax - (command.size() - program_directory(command).size()));
        return line;
    }
    constexpr long field_end = HostConfig::logon_event_offset + HostConfig::logon_event_width;
    if (config_size >= 0 && config_size < field_end)
        return refused("CONFIG.DAT is " + std::to_string(config_size) +
                       " bytes long, too short to hold the logon event (bytes " +
                       std::to_string(HostConfig::logon_event_offset + 1) + " to " + std::to_string(field_end) + "):");
    return {};
}

std::string install_refusal_line(const std::string& why) { return kHeading + why + kNothing; }

long config_size(const platform::FileHandle& config_fd) { return seek_shared(config_fd, 0, SEEK_END); }

std::optional<int> install_logon_event(const std::string& program_path, HostConfig& config, platform::FileHandle& config_fd,
                                       SettingsSession&, const InstallOptions& options) {
    auto end = [&config_fd](int code) -> std::optional<int> {
        config_fd.reset();
        return code;
    };
    // The same checks as before the settings stage, on the files as they are now.
    if (const std::string why = install_refusal(program_path, config, config_size(config_fd)); !why.empty()) {
        platform::console_printf("%s", install_refusal_line(why).c_str());
        return end(1);
    }
    const LogonCommand found = find_logon_command(program_path, config);
    const std::string& command = found.command;
    const HostTree tree = host_tree();
    const std::string path = host_ini_path();
    const std::string name = real_name(path);
    HostIni ini;
    const bool have_ini = host_ini_here(path);
    if (have_ini && !read_host_ini(path, ini)) {
        platform::console_printf("%s\nCould not read %s:%s", kHeading, name.c_str(), kNothing);
        return end(1);
    }
    const std::string event = config.logon_event();
    const std::vector<NodeRun> now = node_runs(have_ini ? &ini : nullptr, tree, event);
    if (all_run(now, command)) {
        platform::console_printf("%s", kAlready);
        return end(0);
    }

    // Every question first, one for each command some node runs; empty ones are set unasked.
    platform::console_printf("%s", kHeading);
    if (!found.note.empty()) platform::console_printf("%s\n\n", found.note.c_str());
    const bool ini_only = tree == HostTree::v5_1_or_later;
    if (ini_only)
        platform::console_printf("This BBS does not read CONFIG.DAT's logon event: it runs LOGON_CMD of the [WWIV] "
                                 "section in %s.\n\n",
                                 name.c_str());
    bool config_runs = false;
    for (const NodeRun& r : now) config_runs = config_runs || r.from_config;
    std::vector<std::string> keep;
    bool asked_ini = false;
    if (config_runs && !event.empty() && !same_command(event, command)) {
        platform::console_printf("Current logon event: %s\n\n", event.c_str());
        if (ask_and_echo("Change it? ", options) != 'Y') {
            keep.push_back(event);
        }
    }
    if (have_ini)
        for (const Shown& s : shown_commands(ini, tree, command)) {
            if (config_runs && same_command(s.command, event)) continue;  // asked already
            if (ini_only) {
                platform::console_printf("Current logon event%s: %s\n\n", where(s).c_str(), s.command.c_str());
            } else {
                platform::console_printf("\n%s sets LOGON_CMD to %s%s, which the BBS runs at logon instead of "
                                         "CONFIG.DAT's logon event.\n\n",
                                         name.c_str(), s.command.c_str(), where(s).c_str());
            }
            asked_ini = true;
            const std::string question = ini_only ? "Set it in " + name + "? " : std::string("Change it? ");
            if (ask_and_echo(question.c_str(), options) != 'Y') {
                keep.push_back(s.command);
            }
        }

    // The writes the answers leave.
    const bool change_config = config_runs && !same_command(event, command) && !kept(keep, event);
    bool change_ini = false;
    if (have_ini)
        if (const std::optional<HostKeyEdit> plan = plan_ini(ini, tree, command, keep)) change_ini = !changes_nothing(*plan);
    if (!change_config && !change_ini) {
        // Every question declined: start-up goes on as without /INSTALL.
        platform::console_printf("%s", shortfall_lines(now, tree, command).c_str());
        return std::nullopt;
    }

    // The settings file first: when it cannot be written, nothing has been.
    if (change_ini) {
        const IniKeyWrite w = write_ini_plan(path, tree, command, keep);
        if (w == IniKeyWrite::no_section) {
            platform::console_printf("\n%s has no [WWIV] section to set LOGON_CMD in:%s", name.c_str(), kNothing);
            return end(1);
        }
        if (w == IniKeyWrite::failed) {
            platform::console_printf("\nCould not write %s: LOGON_CMD was not changed.%s", name.c_str(), kNothing);
            return end(1);
        }
    }
    bool config_written = false;
    if (change_config) {
        config.set_logon_event(command);
        config_written = write_config_event(config_fd, config, tree);
        if (!config_written) {
            config.set_logon_event(event);
            platform::console_printf("\nCould not write CONFIG.DAT: the logon event was not installed.\n");
        }
    }

    // What every node runs now, read back.
    HostIni after;
    const bool have_after = have_ini && read_host_ini(path, after);
    const std::vector<NodeRun> result = node_runs(have_after ? &after : nullptr, tree, config.logon_event());
    if (all_run(result, command) && have_after == have_ini) {
        platform::console_printf("Finished!\n");
        if (change_ini && config_written && !asked_ini)
            platform::console_printf("\nLOGON_CMD of %s set as well, since the BBS reads it.\n", name.c_str());
        return end(0);
    }
    platform::console_printf("%s", shortfall_lines(result, tree, command).c_str());
    return end(1);
}

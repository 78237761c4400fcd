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
#include "driver/host_tree.h"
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

std::string host_dir_of(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The drive letter the BBS's own directory texts use, for the suggested setting.
char bbs_drive(const HostConfig& config) {
    for (const std::string& t : {config.gfiles_dir(), config.data_dir()})
        if (platform::has_drive_letter(t)) return static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return 'C';
}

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

const std::string& settings_path(const SettingsSession& session) {
    static const std::string bare = kSettingsFile;
    return session.ini.path().empty() ? bare : session.ini.path();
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

// Carries the plan out on the file as it is then; the console line for a failure.
IniKeyWrite write_ini_plan(const std::string& path, HostTree tree, const std::string& command,
                           const std::vector<std::string>& keep) {
    return write_host_key(path, kLogonKey, command,
                          [&](const HostIni& ini) { return plan_ini(ini, tree, command, keep); });
}

int report_ini_write(IniKeyWrite w, const char* success) {
    switch (w) {
    case IniKeyWrite::written:
    case IniKeyWrite::unchanged: platform::console_printf("%s", success); return 0;
    case IniKeyWrite::no_section:
        platform::console_printf("\nWWIV.INI has no [WWIV] section to set LOGON_CMD in:%s", kNothing);
        return 1;
    case IniKeyWrite::failed: break;
    }
    platform::console_printf("\nCould not write WWIV.INI: LOGON_CMD was not changed.\n");
    return 1;
}

// A BBS that reads only the settings file's LOGON_CMD: offered there, once per command the
// nodes run now. Declined: nothing is written and start-up goes on.
std::optional<int> install_in_ini(const std::string& path, const HostIni& ini, const std::string& command,
                                  const InstallOptions& options) {
    const std::optional<HostKeyEdit> plan = plan_ini(ini, HostTree::v5_1_or_later, command, {});
    if (plan && changes_nothing(*plan)) {
        platform::console_printf("%s", kAlready);
        return 0;
    }
    platform::console_printf("%s", kHeading);
    platform::console_printf(
        "This BBS does not read CONFIG.DAT's logon event: it runs LOGON_CMD of the [WWIV] section in WWIV.INI.\n\n");
    const std::vector<Shown> shown = shown_commands(ini, HostTree::v5_1_or_later, command);
    if (shown.empty() && ask_and_echo("Set it in WWIV.INI? ", options) != 'Y') return std::nullopt;
    for (const Shown& s : shown) {
        platform::console_printf("Current logon event%s: %s\n\n", where(s).c_str(), s.command.c_str());
        if (ask_and_echo("Set it in WWIV.INI? ", options) != 'Y') return std::nullopt;
    }
    return report_ini_write(write_ini_plan(path, HostTree::v5_1_or_later, command, {}), "Finished!\n");
}

// After CONFIG.DAT: the lines of the settings file the BBS runs instead, each command asked
// about once; empty ones and those 5.x needs are set without a question. The exit code.
int settle_ini(const std::string& path, const HostIni& ini, HostTree tree, const std::string& command,
               const InstallOptions& options) {
    const std::optional<HostKeyEdit> plan = plan_ini(ini, tree, command, {});
    if (plan && changes_nothing(*plan)) return 0;
    std::vector<std::string> keep;
    bool accepted = false;
    for (const Shown& s : shown_commands(ini, tree, command)) {
        platform::console_printf("\nWWIV.INI sets LOGON_CMD to %s%s, which the BBS runs at logon instead of "
                                 "CONFIG.DAT's logon event.\n\n",
                                 s.command.c_str(), where(s).c_str());
        if (ask_and_echo("Change it? ", options) == 'Y') {
            accepted = true;
            continue;
        }
        platform::console_printf("The BBS goes on running %s at logon.\n", s.command.c_str());
        keep.push_back(s.command);
    }
    const std::optional<HostKeyEdit> left = plan_ini(ini, tree, command, keep);
    if (left && changes_nothing(*left)) return 0;
    return report_ini_write(write_ini_plan(path, tree, command, keep),
                            accepted ? "Finished!\n" : "\nLOGON_CMD of WWIV.INI set as well, since the BBS reads it.\n");
}

// Puts the new event into CONFIG.DAT: the whole 4.x image, or on a tree that may be 5.0 only
// the event's own bytes, since the rest of that longer record has another layout.
bool write_config_event(const platform::FileHandle& fd, const HostConfig& config, HostTree tree) {
    if (tree == HostTree::v4)
        return seek_shared(fd, 0, SEEK_SET) == 0 &&
               write_shared(fd, config.image, static_cast<uint16_t>(kHostConfigSize)) ==
                   static_cast<int>(kHostConfigSize);
    constexpr off_t at = HostConfig::logon_event_offset;
    constexpr size_t width = HostConfig::logon_event_width;
    return seek_shared(fd, at, SEEK_SET) == at &&
           write_shared(fd, config.image + at, static_cast<uint16_t>(width)) == static_cast<int>(width);
}

}  // namespace

std::string program_directory(const std::string& program_path) {
    const size_t last = program_path.rfind('\\');
    return last == std::string::npos ? std::string() : program_path.substr(0, last);
}

std::string own_program_path(const char* argv0) {
    std::string self = platform::executable_path();
    if (self.empty() && argv0 != nullptr) self = argv0;
    return platform::to_dos_path(self);
}

namespace {

// The first component of a DOS directory ("C:\BBS\My BBS") that DOS cannot name, or "".
std::string non_dos_component(const std::string& dos_dir) {
    size_t at = platform::has_drive_letter(dos_dir) ? 2 : 0;
    while (at < dos_dir.size()) {
        if (dos_dir[at] == '\\') {
            ++at;
            continue;
        }
        const size_t end = std::min(dos_dir.find('\\', at), dos_dir.size());
        const std::string part = dos_dir.substr(at, end - at);
        if (!platform::valid_dos_name(part)) return part;
        at = end;
    }
    return {};
}

std::string without_final_backslash(std::string dir) {
    if (!dir.empty() && dir.back() == '\\') dir.pop_back();  // a root directory
    return dir;
}

std::string not_a_dos_name(const std::string& dir, const std::string& part) {
    return "The directory " + dir + " cannot be given to the BBS: DOS cannot name " + part +
           " (at most 8 letters or digits, a dot and 3 more, no blanks). Rename it, or map a drive to the "
           "directory that holds " + kLister + ", for example --drive D=DIR (it is then D:\\).";
}

}  // namespace

LogonCommand find_logon_command(const std::string& program_path, const HostConfig& config) {
    LogonCommand out;
    std::string refused;  // a directory the BBS could not name
    // A directory inferred from CONFIG.DAT may give the program's own path its DOS form.
    const std::string beside =
        program_directory(platform::has_drive_letter(program_path) ? program_path : platform::to_dos_path(program_path));
    if (platform::has_drive_letter(beside) && platform::regular_file_exists(beside + "\\" + kLister)) {
        const std::string lister = platform::short_dos_path(beside + "\\" + kLister);
        const std::string part = non_dos_component(program_directory(lister));
        if (part.empty()) {
            out.command = lister + " L";
            return out;
        }
        refused = not_a_dos_name(beside, part);
    }
    const std::string here = platform::current_dir_dos();
    if (platform::regular_file_exists(kLister)) {
        if (platform::has_drive_letter(here)) {
            const std::string dir = without_final_backslash(here);
            const std::string lister = platform::short_dos_path(dir + "\\" + kLister);
            const std::string part = non_dos_component(program_directory(lister));
            if (part.empty()) {
                out.command = lister + " L";
                return out;
            }
            out.refusal = refused.empty() ? not_a_dos_name(here, part) : refused;
            return out;
        }
        if (!refused.empty()) {
            out.refusal = refused;
            return out;
        }
        const char drive = bbs_drive(config);
        out.refusal = "This directory (" + here + ") has no DOS path for the BBS to run " + kLister +
                      " from. Map the drive it lies on, for example CANDLYTE_DRIVE_" + std::string(1, drive) + "=" +
                      here + " (it is then " + std::string(1, drive) + ":\\).";
        return out;
    }
    if (!refused.empty()) {
        out.refusal = refused;
        return out;
    }
    const std::string program_dir = platform::has_drive_letter(beside) ? beside : host_dir_of(program_path);
    out.refusal = std::string(kLister) + " was found neither beside this program (" + program_dir +
                  ") nor in the current directory (" + (here.empty() ? std::string(".") : here) + ").";
    return out;
}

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
                add("LOGON_CMD of [" + t.section + "] in WWIV.INI runs '" + t.value + "' instead");
        if (tree != HostTree::v4 && !host_key_line(ini, reader, 0, kLogonKey))
            add("the BBS runs LOGON_CMD of WWIV.INI, which [WWIV] does not set");
    }
    std::string out;
    for (const std::string& w : why) out += (out.empty() ? "" : "; ") + w;
    return out;
}

std::optional<int> install_logon_event(const std::string& program_path, HostConfig& config, platform::FileHandle& config_fd,
                                       SettingsSession& session, const InstallOptions& options) {
    const LogonCommand found = find_logon_command(program_path, config);
    const HostTree tree = host_tree();
    auto end = [&config_fd](int code) -> std::optional<int> {
        config_fd.reset();
        return code;
    };
    auto refuse = [&](const std::string& why) {
        platform::console_printf("%s%s", kHeading, why.c_str());
        return end(1);
    };
    const std::string& command = found.command;
    if (command.empty()) return refuse("\n" + found.refusal + kNothing);

    const std::string& path = settings_path(session);
    HostIni ini;
    if (!read_host_ini(path, ini)) return refuse(std::string("\nCould not read WWIV.INI:") + kNothing);
    if (tree != HostTree::v4) {
        // 5.x opens the settings file by this exact name only.
        const std::string host = platform::host_path(path);
        const std::string name = host.substr(host.find_last_of('/') + 1);
        if (name != "wwiv.ini")
            return refuse("\nThis BBS reads its logon event from wwiv.ini, in small letters, and this directory has " +
                          name + ": rename it wwiv.ini." + kNothing);
        if (!plan_ini(ini, tree, command, {}))
            return refuse(std::string("\nWWIV.INI has no [WWIV] section to set LOGON_CMD in:") + kNothing);
    }
    // CONFIG.DAT of such a BBS is another layout: it is never written.
    if (tree == HostTree::v5_1_or_later) {
        const std::optional<int> code = install_in_ini(path, ini, command, options);
        if (!code) return std::nullopt;
        return end(*code);
    }
    if (command.size() > kLogonEventMax) {
        platform::console_printf("%s", kHeading);
        platform::console_printf("The logon command %s is %zu characters long; CONFIG.DAT holds at most %zu. Put %s "
                                 "in a directory whose DOS path is at most %zu characters long.%s",
                                 command.c_str(), command.size(), kLogonEventMax, kLister,
                                 kLogonEventMax - (command.size() - program_directory(command).size()), kNothing);
        return end(1);
    }

    const std::string event = config.logon_event();
    const bool installed = same_command(event, command);
    char answer = 'Y';
    if (!installed) platform::console_printf("%s", kHeading);
    if (!event.empty() && !installed) {
        platform::console_printf("Current logon event: %s\n\n", event.c_str());
        answer = ask_and_echo("Change it? ", options);
    }
    if (answer != 'Y') return std::nullopt;

    if (installed) {
        platform::console_printf("%s", kAlready);
    } else {
        config.set_logon_event(command);
        // Success is announced only once the event is back in the file.
        if (!write_config_event(config_fd, config, tree)) {
            platform::console_printf("\nCould not write CONFIG.DAT: the logon event was not installed.\n");
            return end(1);
        }
        platform::console_printf("Finished!\n");
    }
    return end(settle_ini(path, ini, tree, command, options));
}

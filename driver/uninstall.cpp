// SPDX-License-Identifier: Apache-2.0
#include "driver/uninstall.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "driver/host/removal.h"
#include "driver/install.h"
#include "driver/session.h"
#include "driver/startup.h"
#include "platform/console.h"
#include "platform/error_text.h"
#include "platform/dos_path.h"
#include "platform/robust_io.h"

namespace {

// The text opens with a newline and ends with a blank line, so the next message can follow it
// directly. It goes out only before a message that needs it: the "not installed here" answer is
// printed without it.
constexpr const char* kHeading = "\nCandlyte v1.22 Logon Event Removal\n\n";

// Prints the question, takes one key and echoes the answer as a word. With assume_yes no key is
// read, but question and answer still appear, so the output reads the same either way. Only y or Y
// agrees; a negative key becomes '\0' before toupper can see it, and so counts as No.
bool yes(const std::string& question, const UninstallOptions& options) {
    platform::console_printf("%s", question.c_str());
    char answer = 'Y';
    if (!options.assume_yes) {
        const int key = platform::console_answer();
        answer = key < 0 ? '\0' : static_cast<char>(std::toupper(key));
    }
    platform::console_printf(answer == 'Y' ? "Yes\n\n" : "No\n\n");
    return answer == 'Y';
}

// A line's value as the host reads it, for the messages.
std::string value_of(const std::string& line, HostTree tree) {
    // The single line is parsed as a settings text of its own, which is why index 0 is the line
    // wanted. The reader follows the tree, so the message shows the value as this BBS takes it.
    const HostIni ini = parse_host_ini(line);
    // Text that parses to no lines has no index 0 to view; the empty result is what shown() turns
    // into the word "empty".
    if (ini.lines.empty()) return {};
    return view_host_line(ini, 0, tree == HostTree::v4 ? HostReader::v4 : HostReader::v5).value;
}

std::string shown(const std::string& command) { return command.empty() ? std::string("empty") : command; }

std::string where(const RemovalStep& s, const std::string& ini_name) {
    return s.key + " of [" + s.section + "] in " + ini_name;
}

// Asks about a step the record does not simply cover; true when it is to be done.
bool settle(const RemovalStep& s, const HostFiles& files, const UninstallOptions& options) {
    // A step the record covers, and that nobody changed since, is done without a question. Below,
    // the unrecorded cases are tested first, so a step with both flags set gets the "no record
    // says" wording.
    if (!s.changed_since && !s.unrecorded) return true;
    const bool event = s.what == RemovalStep::What::event;
    const std::string what = event ? std::string("CONFIG.DAT's logon event") : where(s, files.ini_name);
    // For the event, `back` is the command itself; for a settings line it is the whole line, so
    // value_of must cut the value out before it is shown.
    if (s.unrecorded && !s.remove && !s.back.empty()) {
        // A chain of ours: what it kept is what ran before.
        const std::string kept = event ? s.back : value_of(s.back, files.tree);
        platform::console_printf("%s runs %s and then the lister, and no record says what it ran before.\n\n",
                                 what.c_str(), kept.c_str());
        return yes("Put back " + kept + "? ", options);
    }
    if (s.unrecorded) {
        platform::console_printf("%s runs the lister, and no record says what it ran before.\n\n", what.c_str());
        return yes(event ? "Clear it? " : "Remove the line? ", options);
    }
    platform::console_printf("%s is now %s, not what /INSTALL wrote there.\n\n", what.c_str(), shown(s.now).c_str());
    if (s.remove) return yes("Remove it? ", options);
    return yes("Put back " + shown(event ? s.back : value_of(s.back, files.tree)) + "? ", options);
}

}  // namespace

// Works in a fixed order: plan, ask, write the settings file, write CONFIG.DAT, read everything
// again, and delete the lister's files only if no node still runs it. The exit code is 0 when
// there was nothing to remove or all of it went, and 1 otherwise, including when a No leaves the
// lister running.
int run_uninstall(const std::string& program_path, const UninstallOptions& options) {
    auto config = std::make_unique<HostConfig>();
    const HostTreeFacts facts = probe_host_tree();
    const HostTree tree = host_tree_of(facts);
    // Written only where the BBS reads the event there.
    platform::FileHandle config_fd =
        open_host_config(tree != HostTree::v5_1_or_later ? O_RDWR : O_RDONLY, *config, tree);
    if (!config_fd) return 1;
    // The /INSTALL planner is used here for what it finds: the files, the plan, the view and the
    // shell. Its refusal is not consulted, so a reason not to install does not stop a removal.
    const InstallRun run = plan_install(program_path, *config, facts, InstallOptions{});
    const HostFiles& files = run.files;
    // A settings file that is absent passes; one that is there but unreadable ends the run before
    // any question or write, because the removal would be planned without knowing its lines.
    if (files.ini_here && !files.ini_read) {
        platform::console_printf("%sCould not read %s: %s; nothing was changed.\n", kHeading, files.ini_name.c_str(),
                                 platform::describe_open_failure(files.ini_path, false, files.ini_error).c_str());
        return 1;
    }
    RemovalPlan removal = plan_removal(files, run.plan);
    if (removal.nothing()) {
        platform::console_printf("\nCandlyte v1.22 is not installed here: nothing was changed.\n");
        return 0;
    }
    platform::console_printf("%s", kHeading);
    if (files.record_too_long)
        platform::console_printf("%s is longer than any record /INSTALL writes: it is not read and stays as it is.\n\n",
                                 files.record_path.c_str());

    // Every question first.
    std::vector<RemovalStep> doing;
    // A step answered No never enters `doing`, so it is neither written nor counted as carried
    // out, and its record entry survives.
    for (const RemovalStep& s : removal.steps)
        if (settle(s, files, options)) doing.push_back(s);

    // The settings file, then CONFIG.DAT. The record entries carried out are noted as they
    // are: only those leave the record.
    std::string said;
    bool failed = false;
    // Holds indices into the record's entries. A step without a record entry may add a negative
    // index, which matches nothing when the remaining entries are picked.
    std::vector<int> carried;
    bool lines = false;
    for (const RemovalStep& s : doing) lines = lines || s.what == RemovalStep::What::line;
    if (lines) {
        const IniKeysWritten w = write_host_keys(
            files.ini_path, [&](const HostIni& ini) { return std::optional(removal_edit(ini, files.tree, doing)); });
        if (w == IniKeyWrite::failed) {
            const std::string why = write_failure_cause(files.ini_path, w.problem, w.block);
            platform::console_printf("Could not write %s: %s; its lines were not put back.\n", files.ini_name.c_str(),
                                     why.c_str());
            // The run goes on to CONFIG.DAT after this failure, but no line entry is marked as
            // carried and the flag keeps the lister's files from being deleted.
            failed = true;
        } else {
            for (const RemovalStep& s : doing) {
                if (s.what != RemovalStep::What::line) continue;
                carried.push_back(s.entry);
                if (s.remove)
                    said += where(s, files.ini_name) + " removed.\n";
                else
                    said += where(s, files.ini_name) + " is " + shown(value_of(s.back, files.tree)) + " again.\n";
            }
        }
    }
    for (const RemovalStep& s : doing) {
        if (s.what != RemovalStep::What::event) continue;
        const std::string old = config->logon_event_field();
        // The field as /INSTALL found it, byte for byte, where the record has it and it
        // still holds the event that goes back.
        const std::string field = s.entry >= 0 ? files.record.entries[static_cast<size_t>(s.entry)].field : std::string();
        // The recorded field may hold bytes after its first NUL, so only the part before it is
        // compared: a field "ABC\0xyz" matches the event "ABC" and goes back with its tail. When
        // there is no field, the texts differ or the field is not accepted, the plain event text
        // is set instead.
        if (field.empty() || field.substr(0, field.find('\0')) != s.back || !config->put_back_logon_field(field))
            config->put_back_logon_event(s.back);
        if (!write_logon_event(config_fd, *config, tree)) {
            // The image in memory must match the file again after a failed write, because the
            // check of which nodes still run the lister is made from `config`.
            config->put_back_logon_field(old);
            platform::console_printf("Could not write CONFIG.DAT: its logon event was not put back.\n");
            failed = true;
        } else {
            carried.push_back(s.entry);
            said += "CONFIG.DAT's logon event is " + shown(config->logon_event()) + " again.\n";
        }
    }
    config_fd.reset();
    // Successes are collected and printed together here, after both writes; failures were printed
    // as they happened.
    platform::console_printf("%s", said.c_str());

    // Our files go once no node runs them.
    const HostFiles after = read_host_files(*config, facts, run.view, run.shell);
    // The plan's batch chains are replaced by those just read, so the nodes are judged by what the
    // files hold after the writes.
    LogonPlan now = run.plan;
    now.batch_chains = after.batch_chains;
    const std::vector<NodeLogon> runs = node_logons(after, now);
    bool still = false;
    for (const NodeLogon& n : runs) still = still || n.lister || n.hidden;
    // While some node still runs the lister, the record keeps the entries not carried out (a
    // question answered No, a write that failed), for a later /UNINSTALL.
    InstallRecord left;
    // With three entries and `carried` holding 0 and -1, entries 1 and 2 remain, in their old
    // order.
    for (size_t n = 0; n < files.record.entries.size(); ++n)
        if (std::find(carried.begin(), carried.end(), static_cast<int>(n)) == carried.end())
            left.entries.push_back(files.record.entries[n]);
    // Leaves the record alone when there is none or when no entry was carried out, deletes it when
    // no entry remains, and otherwise rewrites it with the rest.
    auto keep_record = [&] {
        if (!files.record_here || left.entries.size() == files.record.entries.size()) return;
        if (left.empty()) {
            platform::robust_unlink(files.record_path.c_str());
        } else if (const std::string why = write_file_of_ours(files.record_path, record_text(left), 0644); !why.empty()) {
            platform::console_printf("Could not write %s: %s.\n", files.record_path.c_str(), why.c_str());
        }
    };
    if (!still && !failed) {
        std::string removed;
        // A file that cannot be deleted sets `failed`, but the others are still tried, so the list
        // printed afterwards names just those that went.
        auto remove = [&](const std::string& path, const std::string& name) {
            if (platform::robust_unlink(path.c_str()))
                removed += (removed.empty() ? "" : ", ") + name;
            else
                failed = true;
        };
        if (after.script_ours) remove(after.bbs_dir + "/" + logon_script_name(run.shell), logon_script_name(run.shell));
        for (const KeptCommand& k : after.batch_chains)
            remove(platform::host_path(chain_batch_name(k.number)), chain_batch_name(k.number));
        // Nothing of ours runs any more: the record has nothing left to put back.
        if (after.record_here)
            remove(after.record_path, after.record_path.substr(after.record_path.find_last_of('/') + 1));
        if (!removed.empty()) platform::console_printf("Removed %s.\n", removed.c_str());
        if (!failed) {
            platform::console_printf("Finished: no node runs the lister at logon any more.\n");
            return 0;
        }
        platform::console_printf("Some of the files of ours could not be removed.\n");
        return 1;
    }
    keep_record();
    std::vector<int> nodes;
    bool any_sections = false;
    for (const NodeLogon& n : runs) {
        any_sections = any_sections || n.node != 0;
        // A node that appears more than once in `runs` is named once.
        if ((n.lister || n.hidden) && std::find(nodes.begin(), nodes.end(), n.node) == nodes.end()) nodes.push_back(n.node);
    }
    // The list is empty when a write failed yet no node runs the lister; the failure has been
    // reported by then, and only the exit code remains to be given.
    if (!nodes.empty())
        platform::console_printf("The lister is still run at logon by %s; the files of ours stay.\n",
                                 who(nodes, any_sections).c_str());
    return 1;
}

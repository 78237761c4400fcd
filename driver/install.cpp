// SPDX-License-Identifier: Apache-2.0
// The /INSTALL dialogue: the questions, then the writes the answers leave, then what the
// files say afterwards.
#include "driver/install.h"

#include <cctype>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

#include "dosenv/shared_file.h"
#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/robust_io.h"
#include "platform/console.h"
#include "platform/error_text.h"
#include "platform/host_names.h"

namespace {

constexpr const char* kHeading = "\nCandlyte v1.22 Logon Event Installation\n\n";
constexpr const char* kAlready = "\nCandlyte v1.22 has already been installed.\n";
constexpr const char* kNothing = " Nothing was installed.\n";

// One answer (a key, or a line of a pipe), upper-cased: Y changes, K keeps the command and
// runs the lister after it (where `chain` says it may), anything else leaves it. --yes
// answers Y and --chain K (Y where there is nothing to keep) without reading. The end of the
// input counts as no.
char ask(const InstallOptions& options, bool chain) {
    if (options.chain) return chain ? 'K' : 'Y';
    if (options.assume_yes) return 'Y';
    const int key = platform::console_answer();
    const char c = key < 0 ? '\0' : static_cast<char>(std::toupper(key));
    return c == 'K' && !chain ? '\0' : c;
}

// "No" is followed by one line end where "Yes" has two (as the DOS program printed them); a
// line that follows a No at once is set off by an empty line of its own.
bool after_no = false;
void blank_after_no() {
    if (after_no) platform::console_printf("\n");
    after_no = false;
}

char ask_and_echo(const std::string& question, const InstallOptions& options, bool chain = false) {
    platform::console_printf("%s", question.c_str());
    const char answer = ask(options, chain);
    after_no = answer != 'Y' && answer != 'K';
    platform::console_printf(answer == 'Y'   ? "Yes\n\n"
                             : answer == 'K' ? "Keep it, and run the lister after it\n\n"
                                             : "No\n");
    return answer;
}

// Asks about every command (and spawn option) the plan shows; the answers that keep one.
LogonAnswers ask_questions(const InstallRun& run, const InstallOptions& options, bool& asked_ini) {
    const LogonPlan& plan = run.plan;
    const std::string& name = run.files.ini_name;
    LogonAnswers answers;
    for (const LogonQuestion& q : plan.questions) {
        if (q.kind == LogonQuestion::Kind::config_event) {
            platform::console_printf("Current logon event: %s\n\n", q.shown.c_str());
            const char a = ask_and_echo("Change it? ", options, true);
            if (a == 'K')
                answers.chain.push_back(q.shown);
            else if (a != 'Y')
                answers.keep.push_back(q.shown);
            continue;
        }
        if (plan.ini_only) {
            blank_after_no();
            platform::console_printf("Current logon event%s: %s\n\n", where(q.sections).c_str(), q.shown.c_str());
        } else {
            platform::console_printf("\n%s sets LOGON_CMD to %s%s, which the BBS runs at logon instead of "
                                     "CONFIG.DAT's logon event.\n\n",
                                     name.c_str(), q.shown.c_str(), where(q.sections).c_str());
        }
        asked_ini = true;
        const char a = ask_and_echo(plan.ini_only ? "Set it in " + name + "? " : std::string("Change it? "), options, true);
        if (a == 'K')
            answers.chain.push_back(q.shown);
        else if (a != 'Y')
            answers.keep.push_back(q.shown);
    }
    return answers;
}

// The spawn options the nodes that will run the lister read, asked about once the chains are
// known.
void ask_spawn_questions(const InstallRun& run, const LogonPlan& plan, const InstallOptions& options,
                         LogonAnswers& answers) {
    if (run.files.ini_read)
        for (const LogonQuestion& q : spawn_questions(run.files.ini, plan, answers)) {
            blank_after_no();
            platform::console_printf("SPAWNOPT[LOGON]%s is %s: the BBS shows the caller what the lister prints only "
                                     "with STDIO.\n\n",
                                     where(q.sections).c_str(), q.shown.c_str());
            if (ask_and_echo("Add STDIO to it? ", options) != 'Y') answers.keep_spawn.push_back(q.shown);
        }
}

// The text a file of ours holds now ("" when it is not there or cannot be read), by its
// system path.
std::string host_text(const std::string& host) {
    platform::FileHandle fd(host.empty() ? -1 : platform::robust_open(host.c_str(), O_RDONLY | O_NONBLOCK, 0));
    std::string text(64 * 1024, '\0');
    const ssize_t n = fd ? platform::robust_read_full(fd.get(), text.data(), text.size()) : -1;
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

// The same by its DOS name.
std::string text_of(const std::string& dos_name) { return host_text(platform::host_path(dos_name)); }


// What the BBS runs LOGON_CMD by, where that is not CONFIG.DAT's event alone.
void say_how_the_bbs_runs_it(const LogonPlan& plan, const std::string& name, const InstallOptions& options) {
    if (!plan.note.empty()) platform::console_printf("%s\n\n", plan.note.c_str());
    if (plan.ini_only)
        platform::console_printf("This BBS does not read CONFIG.DAT's logon event: it runs LOGON_CMD of the [WWIV] "
                                 "section in %s.\n\n",
                                 name.c_str());
    // "It" follows the sentence above; without it the BBS is named.
    const char* bbs = plan.ini_only ? "It"
                      : plan.tree == HostTree::v5_0_or_later ? "From 5.1 on, the BBS"
                                                             : "The BBS";
    if (plan.native && plan.shell == LogonShell::cmd)
        platform::console_printf("%s starts LOGON_CMD as a command line and cannot start a DOS program itself: %s "
                                 "runs the lister through %s.%s\n\n",
                                 bbs, plan.script_path.c_str(), plan.emulator.c_str(),
                                 options.time_limit != 0 ? " A batch file cannot end DOSBox after a time: --time-limit "
                                                           "has no effect here."
                                                         : "");
    else if (plan.native)
        platform::console_printf("%s runs LOGON_CMD through its shell and cannot start a DOS program itself: %s runs "
                                 "the lister through %s.\n\n",
                                 bbs, plan.script_path.c_str(), plan.emulator.c_str());
}

// The writes the answers leave.
struct InstallWrites {
    std::optional<std::string> new_event;  // CONFIG.DAT's
    bool change_ini = false;               // the settings file's keys
    bool change_script = false;            // our logon script
    std::vector<std::pair<std::string, std::string>> batches;  // chain batches: name, text
    bool none() const { return !new_event && !change_ini && !change_script && batches.empty(); }
};

InstallWrites writes_for(const InstallRun& run, const LogonPlan& chained, const LogonAnswers& answers) {
    const HostFiles& files = run.files;
    InstallWrites w;
    w.new_event = config_event_target(chained, answers);
    if (files.ini_read)
        if (const std::optional<HostKeyEdit> edit = settings_edit(files.ini, chained, answers)) w.change_ini = !edit->empty();
    bool runs_ours_after = false;  // some node will run our script
    for (const NodeLogon& n : run.plan.now) runs_ours_after = runs_ours_after || n.lister || n.hidden;
    w.change_script = chained.native && chained.script_text != files.script_text && (w.change_ini || runs_ours_after);
    // The chain batches some node is to run, written where they are missing or old.
    for (const KeptCommand& k : chained.batch_chains) {
        const std::string text = chain_batch_text(k, chained.bbs_dos, chained.dos_command);
        if (text_of(chain_batch_name(k.number)) != text) w.batches.emplace_back(chain_batch_name(k.number), text);
    }
    return w;
}

// The files of ours a run writes (chain batches, the logon script), with what each held
// before, so that a run that installs nothing after all leaves none of them changed.
class OurFiles {
public:
    bool write(const HostFiles& files, const LogonPlan& chained, const InstallWrites& writes) {
        for (const auto& [batch, text] : writes.batches)
            if (!put(files.bbs_dir + "/" + batch, text, 0644)) return false;
        return !writes.change_script || put(chained.script_path, chained.script_text, 0755);
    }
    void take_back() {
        for (const Written& w : written_) {
            if (!w.existed) {
                platform::robust_unlink(w.path.c_str());
            } else {
                write_file_of_ours(w.path, w.before, w.mode);
            }
        }
        written_.clear();
    }

private:
    struct Written {
        std::string path;
        bool existed;
        std::string before;
        unsigned mode;
    };
    bool put(const std::string& path, const std::string& text, unsigned mode) {
        // `path` is the system's, as the files are written.
        struct stat st;
        const bool existed = platform::robust_lstat(path.c_str(), st);
        const std::string before = existed ? host_text(path) : std::string();
        if (const std::string why = write_file_of_ours(path, text, mode); !why.empty()) {
            platform::console_printf("\nCould not write %s: %s.%s", path.c_str(), why.c_str(), kNothing);
            take_back();
            return false;
        }
        written_.push_back({path, existed, before, mode});
        return true;
    }
    std::vector<Written> written_;
};

// The settings file's logon keys, with what they replace recorded; false (and said) when
// nothing could be written.
bool set_host_keys(const InstallRun& run, const LogonPlan& chained, const LogonAnswers& answers, InstallRecord& record,
                   bool& recorded) {
    const HostFiles& files = run.files;
    const HostReader reader = run.plan.tree == HostTree::v4 ? HostReader::v4 : HostReader::v5;
    const IniKeysWritten w = write_host_keys(files.ini_path, [&](const HostIni& ini) {
        std::optional<HostKeyEdit> edit = settings_edit(ini, chained, answers);
        if (edit) {
            record = files.record;
            record_edit(record, ini, *edit, reader,
                        [&](const std::string& v) { return is_our_command(chained, v, chained.native); });
        }
        return edit;
    });
    if (w == IniKeyWrite::no_section) {
        platform::console_printf("\n%s has no [WWIV] section to set LOGON_CMD in:%s", files.ini_name.c_str(), kNothing);
        return false;
    }
    if (w == IniKeyWrite::failed) {
        const std::string why = write_failure_cause(files.ini_path, w.problem, w.block);
        platform::console_printf("\nCould not write %s: %s; LOGON_CMD was not changed.%s", files.ini_name.c_str(),
                                 why.c_str(), kNothing);
        return false;
    }
    recorded = w == IniKeyWrite::written;
    if (!recorded) record = files.record;
    return true;
}

// What every node runs now, as the files read back say: "Finished!" when each runs the
// lister, otherwise the nodes that do not. True when finished.
bool say_what_the_nodes_run(const InstallRun& run, const HostConfig& config, const LogonPlan& chained,
                            const SettingsSession& session, bool ini_set_unasked) {
    const LogonPlan& plan = run.plan;
    const HostFiles& files = run.files;
    const HostFiles after = read_host_files(config, run.facts, run.view, run.shell);
    LogonPlan result = chained;
    result.event_moved_from.clear();  // the event is read back as it is now
    result.batch_chains = after.batch_chains;
    result.now = node_logons(after, result);
    result.script_current = !plan.native || (after.script_ours && after.script_text == chained.script_text);
    // A settings file that can no longer be read says nothing of what the nodes run.
    if (result.installed() && (!after.ini_here || after.ini_read) && (!files.ini_read || after.ini_read)) {
        blank_after_no();
        platform::console_printf("Finished!\n");
        if (ini_set_unasked)
            platform::console_printf("\nLOGON_CMD of %s set as well, since the BBS reads it.\n", files.ini_name.c_str());
        if (const std::string fault = waiting_lister_fault(plan, session.saved().pause_screen); !fault.empty())
            platform::console_printf("\n%s\n", fault.c_str());
        return true;
    }
    platform::console_printf("%s", shortfall_lines(result.now, plan).c_str());
    if (!result.script_current)
        platform::console_printf("\n%s is not the script this program writes.\n", plan.script_path.c_str());
    return false;
}

}  // namespace

InstallRun plan_install(const std::string& program_path, const HostConfig& config, const HostTreeFacts& facts,
                        const InstallOptions& options) {
    InstallRun run;
    run.facts = facts;
    InstallSetting setting;
    // A native host's emulator gets the drives no mapping names.
    std::string program_dir;
    if (!platform::has_drive_letter(program_path) && program_path.find('/') != std::string::npos)
        program_dir = program_path.substr(0, std::max<size_t>(program_path.find_last_of('/'), 1));
    setting.view = native_dos_view(config, program_dir);
    run.view = setting.view;
    setting.shell = run.shell =
        platform::native_command_start() == platform::CommandStart::bash ? LogonShell::bash : LogonShell::cmd;
    run.files = read_host_files(config, facts, setting.view, run.shell);
    setting.lister = find_logon_command(program_path, config, setting.view);
    // What an earlier /INSTALL chose stays, unless it is given anew.
    const ScriptChoices earlier = run.files.script_ours ? script_choices(run.files.script_text) : ScriptChoices{};
    setting.time_limit = options.time_limit != 0 ? options.time_limit
                         : earlier.time_limit != 0 ? earlier.time_limit
                                                   : kDefaultTimeLimit;
    // Only a native 5.x host needs an emulator; it is looked for only then.
    if (run.files.tree != HostTree::v4 && setting.native_host) {
        if (options.emulator.empty() && !earlier.emulator.empty())
            setting.emulator = find_emulator(earlier.emulator, run.shell);
        if (!setting.emulator.found) {
            setting.emulator = find_emulator(options.emulator, run.shell);
            // Windows has no place to look for another: the one the batch named is gone.
            if (!setting.emulator.found && options.emulator.empty() && !earlier.emulator.empty() &&
                run.shell == LogonShell::cmd)
                setting.emulator.refusal = "The DOS emulator " + earlier.emulator + " that " + kLogonBatchName +
                                           " runs is not there any more: give one with --emulator "
                                           "C:\\path\\to\\dosbox.exe.";
        }
    }
    run.plan = plan_logon(run.files, setting);
    return run;
}

std::string install_refusal_line(const std::string& why) { return kHeading + why + kNothing; }

std::optional<int> install_logon_event(const InstallRun& run, HostConfig& config, platform::FileHandle& config_fd,
                                       SettingsSession& session, const InstallOptions& options) {
    auto end = [&config_fd](int code) -> std::optional<int> {
        config_fd.reset();
        return code;
    };
    after_no = false;
    const LogonPlan& plan = run.plan;
    const HostFiles& files = run.files;
    const std::string& name = files.ini_name;
    if (!plan.refusal.empty()) {
        platform::console_printf("%s", install_refusal_line(plan.refusal).c_str());
        return end(1);
    }
    if (files.ini_here && !files.ini_read) {
        platform::console_printf("%s\nCould not read %s: %s.%s", kHeading, name.c_str(),
                                 platform::describe_open_failure(files.ini_path, false, files.ini_error).c_str(),
                                 kNothing);
        return end(1);
    }
    if (plan.installed()) {
        platform::console_printf("%s", kAlready);
        if (const std::string fault = waiting_lister_fault(plan, session.saved().pause_screen); !fault.empty())
            platform::console_printf("\n%s\n", fault.c_str());
        return end(0);
    }

    // Every question first, one for each command some node runs; empty ones are set unasked.
    platform::console_printf("%s", kHeading);
    say_how_the_bbs_runs_it(plan, name, options);
    bool asked_ini = false;
    LogonAnswers answers = ask_questions(run, options, asked_ini);
    // The chains the K answers ask for, numbered; one that cannot be made is said, and its
    // command stays as it is.
    std::vector<std::string> refused_chains;
    const LogonPlan chained = with_answers(plan, answers, refused_chains);
    for (const std::string& r : refused_chains) {
        blank_after_no();
        platform::console_printf("%s\n\n", r.c_str());
    }
    ask_spawn_questions(run, chained, options, answers);

    const InstallWrites writes = writes_for(run, chained, answers);
    if (writes.none()) {
        // Every question declined: start-up goes on as without /INSTALL.
        platform::console_printf("%s", shortfall_lines(plan.now, plan).c_str());
        return std::nullopt;
    }

    // Our own section first: the settings file is then as it stays but for the host's keys,
    // which are planned on it as written. Without it, nothing is installed.
    if (!session.finish()) {
        platform::console_printf("\nThe settings section could not be saved first.%s", kNothing);
        return end(1);
    }
    // Our files before the logon commands that run them; taken back when nothing comes to
    // run them.
    OurFiles ours;
    if (!ours.write(files, chained, writes)) return end(1);
    // What is replaced is recorded as it is written, for /UNINSTALL.
    InstallRecord record = files.record;
    bool recorded = false;
    if (writes.change_ini && !set_host_keys(run, chained, answers, record, recorded)) {
        ours.take_back();
        return end(1);
    }
    if (writes.change_ini)
        for (const auto& [old, now] : plan.moved_commands)
            for (const NodeLogon& n : plan.now)
                if (!n.from_config && same_command(n.runs, old)) {
                    platform::console_printf("\nLOGON_CMD ran the lister by another DOS path, %s; it is now %s.\n\n",
                                             old.c_str(), now.c_str());
                    break;
                }
    bool config_written = false;
    if (writes.new_event) {
        const std::string event = config.logon_event(), field = config.logon_event_field();
        config.set_logon_event(*writes.new_event);
        config_written = write_logon_event(config_fd, config, plan.tree);
        if (!config_written) {
            config.set_logon_event(event);
            platform::console_printf("\nCould not write CONFIG.DAT: the logon event was not installed.\n");
        } else {
            record_event(record, event, *writes.new_event, is_our_command(chained, event, false), field);
            recorded = true;
            if (!plan.event_moved_from.empty())
                platform::console_printf("\nCONFIG.DAT's logon event ran the lister by another DOS path, %s; it is "
                                         "now %s.\n\n",
                                         plan.event_moved_from.c_str(), writes.new_event->c_str());
        }
    }
    if (recorded && files.record_too_long) {
        platform::console_printf("\n%s is not a record of ours, and stays as it is: /UNINSTALL will ask what to put "
                                 "back.\n",
                                 files.record_path.c_str());
    } else if (recorded) {
        if (const std::string why = write_file_of_ours(files.record_path, record_text(record), 0644); !why.empty())
            platform::console_printf("\nCould not write %s (%s): /UNINSTALL will ask what to put back.\n",
                                     files.record_path.c_str(), why.c_str());
    }
    const bool finished = say_what_the_nodes_run(run, config, chained, session,
                                                 writes.change_ini && config_written && !asked_ini &&
                                                     plan.moved_commands.empty());
    return end(finished ? 0 : 1);
}

// SPDX-License-Identifier: Apache-2.0
#include "driver/commands.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "dosenv/shared_file.h"
#include "driver/host/dos_form.h"
#include "driver/host/emulator_drives.h"
#include "driver/host/host_records.h"
#include "driver/host/host_tree.h"
#include "driver/install.h"
#include "driver/session.h"
#include "driver/settings.h"
#include "driver/settings_stage.h"
#include "driver/startup.h"
#include "inifile/ini_file.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/error_text.h"
#include "platform/find_file.h"
#include "platform/host_names.h"
#include "platform/programs.h"
#include "platform/robust_io.h"

namespace {

// The host's configuration and the settings as a query reads them: nothing is written.
struct Loaded {
    std::unique_ptr<HostConfig> config = std::make_unique<HostConfig>();
    std::unique_ptr<SettingsSession> session = std::make_unique<SettingsSession>();
    bool valid = false;
    SettingFaults faults;  // what the stage found, in order
};

// Something of the settings could be read: the stage gives up only on a file that cannot be
// read, or on invalid settings, whose values are still in the saved copy.
// An old settings file that could not be opened at all has nothing to show, as a WWIV.INI
// that cannot be read has not.
bool legacy_unread(const Loaded& l) {
    return std::any_of(l.faults.begin(), l.faults.end(), [](const SettingFault& f) {
        return f.setting.empty() && std::string_view(f.file) == kLegacyFile;
    });
}

bool readable(const Loaded& l) {
    if (l.session->legacy() && legacy_unread(l)) return false;
    return l.valid || l.session->section().entry_count() > 0 || l.session->legacy();
}

void run_query_stage(Loaded& l) { l.valid = run_settings_stage(*l.session, *l.config, SettingsAccess::query, l.faults); }

// CONFIG.DAT read for reading only, and the settings stage for a query. False when
// CONFIG.DAT or WWIV.INI cannot be read at all (the message is printed).
bool load_for_query(Loaded& l) {
    if (!open_host_config(O_RDONLY, *l.config)) return false;
    run_query_stage(l);
    print_faults(l.faults);
    return readable(l);
}

void say_where_the_settings_are(const SettingsSession& s, bool valid) {
    if (s.legacy() && !valid)
        // An old file with faults is never converted: the next start refuses it as well.
        platform::console_printf("\nThese settings are in %s, which cannot be converted as it stands: correct the "
                                 "entries named above in it, or delete it to start from the defaults.\n",
                                 s.legacy_path().c_str());
    else if (s.legacy())
        platform::console_printf("\nThese settings are in %s; they are moved into WWIV.INI at the next start.\n",
                                 s.legacy_path().c_str());
    else if (!s.section_existed())
        platform::console_printf("\nThe [Candlyte] section of WWIV.INI does not exist yet: these are the defaults "
                                 "it is created with at the next start.\n");
}

// A setting as a query tells it: the value, and for a "$" path the directory it stands for.
struct ValueShown {
    std::string value;
    std::string stands_for;
};

ValueShown shown_value(const Loaded& l, std::string_view key) {
    const SettingsSession& s = *l.session;
    const std::string read = setting_text(s.saved(), key);
    // What the section holds, for the values the program does not take as they are.
    const std::string stored = s.legacy() ? read : std::string(s.stored(key));
    const SettingRow* row = find_setting(key);
    if (row != nullptr && row->gfiles_default && !stored.empty() && stored[0] == '$') {
        // A section not there yet is shown as the first run leaves it: that run writes the
        // directory in place of "$".
        if (!s.section_existed() && s.writes_back(key)) return {read, {}};
        return {stored, s.gfiles()};
    }
    // A value the load refused is shown as it is stored.
    if (has_fault(l.faults, key)) return {stored, {}};
    if (row != nullptr && row->kind == SettingKind::options && !l.valid) return {stored.empty() ? read : stored, {}};
    return {read, {}};
}

// Messages go to standard error while a command runs, so its result stands alone.
struct ResultMode {
    ResultMode() { platform::set_console_messages_to_stderr(true); }
    ~ResultMode() { platform::set_console_messages_to_stderr(false); }
};

}  // namespace

int run_show() {
    ResultMode mode;
    Loaded l;
    if (!load_for_query(l)) return 1;
    for (const SettingRow& row : kSettings) {
        const char* key = row.key;
        const ValueShown v = shown_value(l, key);
        if (v.stands_for.empty())
            platform::console_result("%s=%s\n", key, v.value.c_str());
        else
            platform::console_result("%s=%s ; %s\n", key, v.value.c_str(), v.stands_for.c_str());
    }
    say_where_the_settings_are(*l.session, l.valid);
    return l.valid ? 0 : 1;
}

int run_get(const std::vector<std::string>& keys) {
    ResultMode mode;
    Loaded l;
    if (!load_for_query(l)) return 1;
    for (const std::string& key : keys) platform::console_result("%s\n", shown_value(l, key).value.c_str());
    say_where_the_settings_are(*l.session, l.valid);
    return l.valid ? 0 : 1;
}

int run_set(const std::vector<std::pair<std::string, std::string>>& settings) {
    ResultMode mode;
    // Every value is checked before anything is opened for writing: one invalid value and
    // nothing is written.
    ListerSettings trial{};
    SettingFaults faults;
    for (const auto& [key, value] : settings) {
        const SettingFaults f = set_setting(trial, key, value);
        faults.insert(faults.end(), f.begin(), f.end());
    }
    if (!faults.empty()) {
        print_faults(faults);
        return 1;
    }

    auto config = std::make_unique<HostConfig>();
    auto session = std::make_unique<SettingsSession>();
    if (!open_host_config(O_RDONLY, *config)) return 1;
    // Created and converted as at start-up, and saved through the same open of the file.
    session->hold_file_until_saved();
    const bool loaded = run_settings_stage(*session, *config, SettingsAccess::edit, faults);
    // A stored value that fails is no reason to refuse the value that replaces it: --set
    // is how such a value is corrected.
    auto being_set = [&settings](const SettingFault& f) {
        for (const auto& kv : settings)
            if (kv.first == f.setting) return true;
        return false;
    };
    // The faults this command would not mend: the stored ones of keys it does not give.
    auto not_given = [&](const SettingFaults& all) {
        SettingFaults out;
        std::copy_if(all.begin(), all.end(), std::back_inserter(out),
                     [&](const SettingFault& f) { return !being_set(f); });
        return out;
    };
    // The file could not be opened for writing within the whole wait (another program reads
    // it, say, or this user may not write it): a save would wait once more to fail the same.
    // Values it already holds as this program writes them need no write at all, and the
    // file's refusal is then no fault of the run; the stored faults of the keys given are
    // the ones they would have corrected, so only the refusal is said.
    if (session->open_problem().what == IniProblem::What::write) {
        const SettingFaults said = not_given(faults);
        bool nothing_to_write = false;
        if (loaded) {
            session->set_values(settings);
            session->store();
            nothing_to_write = said.size() == 1 && !session->pending_write();
        }
        const bool ended = session->ended();  // a load that failed has ended it
        session->discard(/*write_failed=*/!nothing_to_write);
        if (nothing_to_write) return 0;
        print_faults(said);
        if (ended)
            report_save_failure(session->section().path());
        else
            end_session(*session);
        return 1;
    }
    const bool repair = !loaded && !faults.empty() && std::all_of(faults.begin(), faults.end(), being_set) &&
                        session->keep_for_correcting(faults);
    if (!repair && !loaded) {
        // Stored values that are invalid or missing: those given here would be corrected,
        // the others stop the write. Said so, without the ones given.
        const bool values_only = only_value_faults(faults);
        print_faults(values_only ? not_given(faults) : faults);
        if (values_only)
            platform::console_printf("\nNothing was written: give the settings named above in the same --set, or "
                                     "correct them in the editor.\n");
        end_session(*session);
        return 1;
    }
    if (!repair) print_faults(faults);
    // Written once, by the end of the session, and only what differs from the file: a value
    // it already holds as this program writes it writes nothing.
    session->set_values(settings);
    session->store();
    if (!end_session(*session)) return 1;
    if (session->changed_elsewhere())
        platform::console_printf("\nWWIV.INI had been changed since it was read; the values given here were "
                                 "written.\n");
    return 0;
}

namespace {

struct Report {
    int failures = 0;
    void ok(const std::string& what) { platform::console_result("ok   %s\n", what.c_str()); }
    void fail(const std::string& what, const std::string& todo) {
        ++failures;
        platform::console_result("FAIL %s: %s\n", what.c_str(), todo.c_str());
    }
};

std::string one_line(std::string s) {
    while (!s.empty() && s.front() == '\n') s.erase(s.begin());
    while (!s.empty() && s.back() == '\n') s.pop_back();
    for (char& c : s)
        if (c == '\n') c = ' ';
    return s;
}

// Whether anything has the name, so a failed open is not "not found".
bool name_present(const std::string& dos_name) {
    struct stat st;
    const std::string host = platform::host_path(dos_name);
    return !host.empty() && platform::robust_lstat(host.c_str(), st);
}

// Why a write access test failed, as a row says it: a refusal of rights is this user's, any
// other cause (a read-only file system) is named.
std::string not_writable(int error, const std::string& refused) {
    if (error == EACCES || error == EPERM) return refused;
    return platform::error_text(error);
}

void check_directory(Report& r, const char* key, const std::string& path) {
    const std::string what = std::string(key) + " " + path;
    if (!platform::can_enter_directory(path))
        r.fail(what, "the directory does not exist; create it or set another with --set " + std::string(key) + "=DIR");
    else if (!platform::directory_writable(path))
        r.fail(what, not_writable(errno, "this user may not write there") + "; the lister writes its listing there");
    else
        r.ok(what);
}

void check_line_ends(Report& r, const std::string& path) {
    std::string text;
    if (!read_ini_bytes(path, text)) return;
    size_t crlf = 0, lf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') (i > 0 && text[i - 1] == '\r' ? crlf : lf)++;
    if (crlf > 0 && lf > 0)
        r.fail("WWIV.INI line ends", std::to_string(crlf) + " lines end in CR LF and " + std::to_string(lf) +
                                         " in LF; a DOS program may misread the LF ones: save it with one kind");
    else
        r.ok(std::string("WWIV.INI line ends (") + (lf > 0 ? "LF" : "CR LF") + ")");
}

// Whether a save could reach the file, found without writing: it needs the file writable
// and, for its new file or its journal, a directory in which it may make files (that of a
// symbolic link's target, which is what is replaced).
void check_save(Report& r, const std::string& path) {
    const std::string host = platform::host_path(path);
    if (host.empty()) return;
    const bool exists = platform::regular_file_exists(path);
    std::string target = host;
    if (exists) {
        if (std::string resolved = platform::robust_realpath(host.c_str()); !resolved.empty()) target = resolved;
    }
    // Windows paths come back with backslashes between their parts.
    const size_t slash = platform::generic_host_path(target).rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    if (exists && !platform::robust_access(target.c_str(), W_OK))
        r.fail("saving WWIV.INI", not_writable(errno, "this user may not write " + path) +
                                      "; --set and the editor could not save");
    else if (!platform::robust_access(dir.c_str(), W_OK | X_OK))
        r.fail("saving WWIV.INI", not_writable(errno, "this user may not make files in " + dir) +
                                      ", where a save writes the new file or its journal; --set and the editor "
                                      "could not save");
    else
        r.ok("saving WWIV.INI");
}

// How --check names the nodes of one row.
std::string node_label(const NodeLogon& n, const LogonPlan& plan, bool any_sections) {
    const char* under = plan.tree != HostTree::v5_0_or_later ? ""
                        : n.version == HostVersion::v5_0 ? " under 5.0"
                                                          : " under 5.1 and later";
    if (n.node > 0) return "node " + std::to_string(n.node) + under;
    return (any_sections ? "the nodes without a [WWIV-<n>] section" : "every node") + std::string(under);
}

// Where a node's command comes from, as the sysop finds it.
std::string source_of(const NodeLogon& n, const HostFiles& files) {
    if (n.from_config) return "CONFIG.DAT's logon event";
    if (!n.section.empty()) return "LOGON_CMD of [" + n.section + "] in " + files.ini_name;
    return "no LOGON_CMD in " + files.ini_name + " for it";
}

// One row per node of every host version that may run the tree: what it runs, and whether
// that is the lister; then the script a native host runs, and a lister that would wait.
void check_logon(Report& r, const InstallRun& run, bool lister_waits) {
    const LogonPlan& plan = run.plan;
    if (!plan.refusal.empty()) {
        // A tree /INSTALL refuses gets its reason, not the advice to run it.
        std::string refusal = plan.refusal;
        refusal.erase(0, refusal.find_first_not_of('\n'));
        if (!refusal.empty() && (refusal.back() == ':' || refusal.back() == '.')) refusal.pop_back();
        r.fail("logon event", refusal);
        return;
    }
    bool any_sections = false;
    for (const NodeLogon& n : plan.now) any_sections = any_sections || n.node != 0;
    for (const NodeLogon& n : plan.now) {
        const std::string what = "logon event of " + node_label(n, plan, any_sections);
        const std::string from = ", from " + source_of(n, run.files);
        // Ours by another DOS path than this run finds the lister by: what the file holds.
        const std::string held = n.from_config ? plan.event_moved_from
                                 : by_this_path(plan, n.runs) != n.runs ? n.runs
                                                                        : std::string();
        if (!held.empty())
            r.fail(what, "runs the lister by another DOS path, " + held + from + "; run candlyte-config /INSTALL to "
                         "make it " + by_this_path(plan, n.from_config ? plan.event : n.runs));
        else if (n.lister && !n.kept.empty())
            r.ok(what + ": " + n.kept + ", then the lister (" + n.runs + ")" + from);
        else if (n.lister)
            r.ok(what + ": " + n.runs + from);
        else if (n.hidden)
            r.fail(what, "runs the lister, but SPAWNOPT[LOGON] is " + (n.spawn.empty() ? std::string("not set") : n.spawn) +
                             ", without STDIO, so the caller sees nothing of it; run candlyte-config /INSTALL");
        else
            r.fail(what, "runs " + (n.runs.empty() ? std::string("nothing") : "'" + n.runs + "'") + from +
                             "; run candlyte-config /INSTALL to make it " +
                             (n.from_config ? plan.dos_command : plan.logon_cmd));
    }
    if (plan.native) {
        const ScriptChoices written = script_choices(run.files.script_text);
        if (plan.script_current)
            r.ok("logon script " + plan.script_path + ": runs the lister through " + plan.emulator);
        else if (!run.files.script_here)
            r.fail("logon script " + plan.script_path, "is not there; run candlyte-config /INSTALL");
        else if (!written.emulator.empty() && platform::find_program(written.emulator).empty())
            r.fail("logon script " + plan.script_path, "its emulator " + written.emulator +
                                                           " is not there any more; run candlyte-config /INSTALL "
                                                           "(with --emulator for another)");
        else
            r.fail("logon script " + plan.script_path,
                   "is not the one /INSTALL writes now (another emulator, time limit or directory); run "
                   "candlyte-config /INSTALL");
    }
    if (const std::string fault = waiting_lister_fault(plan, lister_waits); !fault.empty()) {
        std::string text = fault;
        if (!text.empty() && text.back() == '.') text.pop_back();
        r.fail("lister at logon", text);
    }
}

// The sysop's record, which the editor's preview shows: the editor goes on without it (its
// preview then shows no name and 00/00), but the set-up is not complete without it.
void check_sysop_record(Report& r, const HostConfig& config) {
    const std::string users = config.data_file("USER.LST");
    platform::FileHandle fd = open_shared(users.c_str(), O_RDONLY | kOpenBinary, kDataFileBudget);
    if (!fd) {
        const int error = errno;
        if (name_present(users))
            r.fail(users, "cannot be read: " + platform::describe_open_failure(users, false, error));
        else
            r.fail(users, "cannot be opened; check the data directory of CONFIG.DAT (" + config.data_dir() +
                              ") or map its drive with --drive or CANDLYTE_DRIVE_X");
        return;
    }
    HostUserRecord sysop;
    const uint16_t length = config.user_record_length();
    const int wanted = std::min<int>(length, static_cast<int>(sizeof sysop.image));
    const int got = load_sysop_record(fd, length, sysop);
    if (got < 0)
        r.fail(users + ", record 1", "cannot be read");
    else if (got < wanted)
        r.fail(users + ", record 1",
               "the sysop's record is missing: the file ends before byte " + std::to_string(length + wanted) +
                   " (records of " + std::to_string(length) +
                   " bytes, CONFIG.DAT says); create the sysop (user 1) with the BBS's own set-up");
    else
        r.ok(users + ", record 1");
}

// The settings file, its section and the values in it, as the query stage read them.
void check_settings(Report& r, const Loaded& l, const std::string& ini, const std::string& inferred) {
    const std::string messages = one_line(fault_lines(l.faults));
    const SettingsSession& s = *l.session;
    if (!readable(l)) {
        r.fail(s.legacy() && legacy_unread(l) ? s.legacy_path() : std::string("WWIV.INI"),
               messages.empty() ? "cannot be read" : messages);
        return;
    }
    // Without the file, the settings read are the defaults (or CANDLYTE.CFG's) of a file not
    // there yet, and it has no section to be missing.
    const bool exists = platform::regular_file_exists(ini);
    if (exists)
        r.ok("WWIV.INI " + ini + inferred);
    else
        r.fail("WWIV.INI " + ini, "does not exist; run candlyte-config once to create it with the [Candlyte] section");
    if (both_settings_names())
        r.fail("WWIV.INI and wwiv.ini", "both are here; the BBS reads " + settings_file_name() +
                                            ", and so does candlyte-config: merge the other into it and remove it");
    if (s.legacy())
        r.fail("[Candlyte] section", s.legacy_path() + " is not converted yet; run candlyte-config once");
    else if (s.section_existed())
        r.ok("[Candlyte] section");
    else if (exists)
        r.fail("[Candlyte] section", "missing; run candlyte-config once to create it with the defaults");
    if (l.valid)
        r.ok("settings");
    else
        r.fail("settings", messages + (s.legacy() ? " Correct them in " + s.legacy_path() +
                                                      ", or delete it to start from the defaults"
                                                : std::string(" Correct them with --set or in the editor")));
}

// Every listing path of valid settings: one the lister can name, and a directory it finds.
void check_listing_paths(Report& r, const SettingsSession& s) {
    for (const SettingRow& row : kSettings) {
        if (row.kind != SettingKind::path) continue;
        const std::string key = row.key;
        const std::string& value = s.saved().*row.text;
        // An old file's "$" is kept as it is until the conversion; the section's is read as
        // the directory already.
        const std::string path = row.gfiles_default && value == "$" ? s.gfiles() : value;
        if (path.empty()) {
            // The editor takes an empty path as well; there is no directory to look at.
            if (row.gfiles_default) r.ok(key + " (empty)");
        } else if (const std::optional<PathFault> why = dos_path_fault(path)) {
            std::string need = why->requirement;
            need.pop_back();  // its full stop
            r.fail(key + " " + path, "the lister needs " + need + "; correct it with --set " + key + "=DIR");
        } else if (row.gfiles_default) {
            check_directory(r, key.c_str(), path);
        } else if (platform::can_enter_directory(path)) {
            r.ok(key + " " + path);
        } else {
            r.fail(key + " " + path,
                   "the directory does not exist; create it or switch the TODAY entries off with --set " + key + "=");
        }
    }
}

// Header style 11 takes the first line of HEADER.TXT.
void check_header_file(Report& r, const ListerSettings& saved) {
    if (saved.header_style != 11) return;
    if (open_shared("HEADER.TXT", O_RDONLY, kDataFileBudget)) {
        r.ok("HEADER.TXT");
    } else if (const int error = errno; name_present("HEADER.TXT")) {
        r.fail("HEADER.TXT", "cannot be read: " + platform::describe_open_failure("HEADER.TXT", false, error) +
                                 "; header style 11 takes its first line");
    } else {
        r.fail("HEADER.TXT", "header style 11 takes its first line; put it here or choose another style");
    }
}

}  // namespace

int run_check(const std::string& program_path, const std::string& emulator, int time_limit) {
    ResultMode mode;
    Report r;
    auto config = std::make_unique<HostConfig>();
    platform::FileHandle fd = open_shared("CONFIG.DAT", O_RDONLY | kOpenBinary, kDataFileBudget);
    if (!fd) {
        const int error = errno;
        if (name_present("CONFIG.DAT"))
            r.fail("CONFIG.DAT", "cannot be read: " + platform::describe_open_failure("CONFIG.DAT", false, error));
        else
            r.fail("CONFIG.DAT", "not found here; run in the BBS's main directory, or give --bbsdir DIR");
        return 1;
    }
    const HostTreeFacts facts = probe_host_tree();
    load_host_config(fd, *config, host_tree_of(facts));
    fd.reset();
    platform::console_printf("%s", take_emulator_drives().c_str());
    r.ok("CONFIG.DAT");
    if (facts.config_json && facts.instances == 0)
        r.fail("config.json", "its num_instances, the number of nodes, could not be read; the nodes listed below are "
                              "the sections of wwiv.ini");
    std::string inferred;
    if (const std::optional<InferredDirectory> d = infer_dos_directory(*config)) {
        use_inferred_directory(*d);
        inferred = " (this directory taken for " + d->dos_dir + ", from CONFIG.DAT)";
    }
    check_sysop_record(r, *config);

    Loaded l;
    *l.config = *config;
    run_query_stage(l);
    const SettingsSession& s = *l.session;
    const std::string ini = s.section().path().empty() ? std::string(kSettingsFile) : s.section().path();
    check_settings(r, l, ini, inferred);
    if (l.valid) {
        check_listing_paths(r, s);
        check_header_file(r, s.saved());
    }

    // The logon event: what every node of every host version that may run the tree runs.
    InstallOptions install;
    install.emulator = emulator;
    install.time_limit = time_limit;
    check_logon(r, plan_install(program_path, *config, facts, install), l.valid && s.saved().pause_screen);
    if (readable(l)) {
        check_save(r, ini);
        check_line_ends(r, ini);
    }
    return r.failures == 0 ? 0 : 1;
}

// SPDX-License-Identifier: Apache-2.0
#include "driver/host/logon_script.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <set>

#include "platform/dos_path.h"
#include "platform/file_handle.h"
#include "platform/error_text.h"
#include "platform/host_names.h"
#include "platform/robust_io.h"

std::string shell_quoted(std::string_view text) {
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

const char* logon_script_name(LogonShell shell) { return shell == LogonShell::cmd ? kLogonBatchName : kLogonScriptName; }

std::string unsafe_in_logon_cmd(const std::string& path, LogonShell shell) {
    // The host ends the value at ";" and expands "%"; its bash splits at blanks and reads
    // quotes, "$", "\\", operators, globs and braces. A "#", "~" or "!" inside a word that
    // begins with "/" is no more than itself. CreateProcess splits at blanks; cmd, which runs
    // the .bat with the whole line, reads quotes, its operators and "^", and splits at "," and
    // "=" as at blanks; a backslash is the path's own.
    const std::string_view shell_chars = shell == LogonShell::cmd ? std::string_view(";%\"&|<>^,=")
                                                                  : std::string_view(";%\"'`$\\&|<>()*?[]{}");
    for (const char c : path) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "a control character";
        if (c == ' ') return "a blank";
        if (shell_chars.find(c) != std::string_view::npos) return "the \"" + std::string(1, c) + "\"";
    }
    return {};
}

ScriptChoices script_choices(std::string_view text) {
    ScriptChoices c;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        constexpr std::string_view set_emulator = "SET \"emulator=";
        if (line.rfind(set_emulator, 0) == 0 && line.size() > set_emulator.size() + 1 && line.back() == '"') {
            // As the .bat has it: "%" doubled.
            const std::string_view v = line.substr(set_emulator.size(), line.size() - set_emulator.size() - 1);
            c.emulator.clear();
            for (size_t i = 0; i < v.size(); ++i) {
                c.emulator += v[i];
                if (v[i] == '%' && i + 1 < v.size() && v[i + 1] == '%') ++i;
            }
        } else if (line.rfind("emulator='", 0) == 0 && line.size() > 11 && line.back() == '\'') {
            // As shell_quoted wrote it: '\'' stands for a quote.
            std::string v(line.substr(10, line.size() - 11));
            for (size_t q; (q = v.find("'\\''")) != std::string::npos;) v.replace(q, 4, "'");
            c.emulator = v;
        } else if (line.rfind("limit=", 0) == 0) {
            int n = 0;
            for (const char ch : line.substr(6)) {
                if (ch < '0' || ch > '9' || n > kMaxTimeLimit) {
                    n = 0;
                    break;
                }
                n = n * 10 + (ch - '0');
            }
            c.time_limit = n >= 1 && n <= kMaxTimeLimit ? n : 0;
        }
    }
    return c;
}

std::string logon_script_command(const std::string& script_path) { return script_path + " %1"; }

bool is_our_logon_script(std::string_view text) {
    // The marker stands on one of the first lines, as it is written.
    const std::string_view head = text.substr(0, std::min<size_t>(text.size(), 400));
    return head.find(kLogonScriptMarker) != std::string_view::npos || head.find(kLogonBatchMarker) != std::string_view::npos;
}

namespace {

char drive_of(const std::string& dos) { return static_cast<char>(std::toupper(static_cast<unsigned char>(dos[0]))); }

// The path below a drive's root, with its leading backslash ("C:\WWIV" is "\WWIV").
std::string below_root(const std::string& dos) {
    std::string rest = dos.size() > 2 ? dos.substr(2) : std::string();
    if (rest.empty() || rest[0] != '\\') rest.insert(rest.begin(), '\\');
    return rest;
}

// A line of a DOS batch file: "%" stands for itself only when doubled.
std::string batch_line(const std::string& line) {
    std::string out;
    for (const char c : line) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

bool fits_a_mount(const std::string& host) {
    for (const char c : host)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

const char* const kHeader =
    "#!/bin/bash\n"
    "# candlyte-config logon script: runs the Candlyte birthday lister when a caller logs on.\n"
    "# Written by candlyte-config /INSTALL, which writes it again each time it runs, and removed\n"
    "# by candlyte-config /UNINSTALL: change the set-up with candlyte-config, not here.\n";

// After the cd into the BBS directory: with a chain's number first, its kept command, as the
// BBS ran it before: its % codes given the values handed over (one word each), then the
// line run by bash in the BBS directory. Its exit status does not stop the lister.
std::string chains_part(const LogonScriptPlan& p) {
    if (p.chains.empty()) return {};
    std::string t;
    t += "# The BBS's own logon commands, kept before the lister (/INSTALL, answer K).\n";
    t += "run_kept() {\n";
    t += "    local line=$1 codes=$2 out='' c i=0\n";
    t += "    shift 2\n";
    t += "    declare -A value\n";
    t += "    for ((i = 0; i < ${#codes}; i++)); do value[${codes:i:1}]=${@:i+1:1}; done\n";
    t += "    # The user's name comes as the chain file, whose second line it is.\n";
    t += "    if [[ -v value[U] ]]; then\n";
    t += "        { IFS= read -r _ && IFS= read -r value[U]; } <\"${value[U]}\" || value[U]=''\n";
    t += "    fi\n";
    t += "    while [ -n \"$line\" ]; do\n";
    t += "        c=${line:0:1} line=${line:1}\n";
    t += "        if [ \"$c\" = % ] && [ -n \"$line\" ]; then\n";
    t += "            c=${line:0:1} line=${line:1}\n";
    t += "            if [ \"$c\" = % ]; then out+=%; else out+=${value[${c^^}]}; fi\n";
    t += "        else\n";
    t += "            out+=$c\n";
    t += "        fi\n";
    t += "    done\n";
    // Waited for in the background (its input the script's own), so an end signal sent to
    // this script alone reaches the command too, as it would have reached it from the BBS.
    t += "    /bin/bash -c \"$out\" <&0 &\n";
    t += "    kept_pid=$!\n";
    t += "    trap 'kill -s HUP \"$kept_pid\" 2>/dev/null; exit 1' HUP\n";
    t += "    trap 'kill \"$kept_pid\" 2>/dev/null; exit 1' INT TERM\n";
    t += "    wait \"$kept_pid\"\n";
    t += "    trap - HUP INT TERM\n";
    t += "    cd " + shell_quoted(p.bbs_host) + " || exit 1\n";
    t += "}\n";
    t += "if [[ ${1-} =~ ^[1-9]$ ]]; then\n";
    t += "    chain=$1\n";
    t += "    shift\n";
    t += "    case $chain in\n";
    for (const KeptCommand& k : p.chains) t += script_chain_case(k);
    t += "    esac\n";
    t += "fi\n";
    return t;
}

// What both scripts begin with: the header, what the script does, the emulator and its time
// limit, the BBS directory and the sysop's kept commands.
std::string script_start(const LogonScriptPlan& p, const std::string& runs_through) {
    std::string t = kHeader;
    t += "# It runs the lister through " + runs_through + "\n";
    t += "emulator=" + shell_quoted(p.emulator.path) + "\n";
    t += "limit=" + std::to_string(p.time_limit) + "\n";
    t += "cd " + shell_quoted(p.bbs_host) + " || exit 1\n";
    t += chains_part(p);
    return t;
}

LogonScript dosbox_script(const LogonScriptPlan& p) {
    LogonScript out;
    // The drives the two DOS paths lie on, each mounted as the mapping has it.
    std::set<char> drives = {drive_of(p.bbs_dos), drive_of(p.lister_dos)};
    std::string links;   // stand-in roots for directories known only from CONFIG.DAT
    std::string mounts;  // the -c arguments
    for (const char d : drives) {
        platform::DriveReach r = platform::drive_reach(d);
        if (!r.reached()) r.root = p.view.root_of(d);
        const std::string letter(1, static_cast<char>(std::tolower(static_cast<unsigned char>(d))));
        if (!r.root.empty()) {
            if (!fits_a_mount(r.root)) {
                out.refusal = "DOSBox cannot mount " + r.root + ", the directory of drive " + std::string(1, d) +
                              ": its name holds a double quote or a control character.";
                return out;
            }
            mounts += " -c " + shell_quoted("mount " + letter + " \"" + r.root + "\"");
            continue;
        }
        if (r.host_dir.empty()) {
            out.refusal = "Drive " + std::string(1, d) + ": has no directory on this system for DOSBox to mount; map it "
                          "with --drive " + std::string(1, d) + "=DIR or CANDLYTE_DRIVE_" + std::string(1, d) + ".";
            return out;
        }
        if (!fits_a_mount(r.host_dir)) {
            out.refusal = "DOSBox cannot mount " + r.host_dir + ": its name holds a double quote or a control character.";
            return out;
        }
        if (r.dos_dir.empty() || r.dos_dir == "\\") {
            mounts += " -c " + shell_quoted("mount " + letter + " \"" + r.host_dir + "\"");
            continue;
        }
        // Only this directory of the drive is known: a stand-in root holds a link to it.
        std::string parent = r.dos_dir.substr(0, r.dos_dir.rfind('\\'));
        std::string leaf = r.dos_dir.substr(r.dos_dir.rfind('\\') + 1);
        for (char& c : parent)
            if (c == '\\') c = '/';
        links += "mkdir -p \"$work/drive-" + letter + parent + "\" && ln -s " + shell_quoted(r.host_dir) + " \"$work/drive-" +
                 letter + parent + "/" + leaf + "\" || exit 1\n";
        mounts += " -c \"mount " + letter + " \\\"$work/drive-" + letter + "\\\"\"";
    }
    // A drive for the run's own files that the tree does not use.
    char spare = 'T';
    while (spare < 'Y' && drives.count(spare) != 0) ++spare;
    const std::string s(1, spare);
    std::string t = script_start(p, "DOSBox, headless and for at most " + std::to_string(p.time_limit) +
                                         " seconds, and shows the caller what\n# the lister printed.");
    t += "work=$(mktemp -d \"${TMPDIR:-/tmp}/candlyte.XXXXXX\") || exit 1\n";
    t += "trap 'rm -rf \"$work\"' EXIT\n";
    t += "trap 'exit 1' HUP INT TERM\n";
    t += links;
    t += "# DOSBox's own settings: none of the sysop's files, no sound.\n";
    t += "printf '%s\\n' '[cpu]' 'cycles=max' '[mixer]' 'nosound=true' '[midi]' 'mpu401=none' 'mididevice=none' \\\n"
         "  '[speaker]' 'pcspeaker=false' 'tandy=off' '[sblaster]' 'sbtype=none' '[gus]' 'gus=false' "
         ">\"$work/dosbox.conf\"\n";
    t += "printf '%s\\r\\n' '@ECHO OFF' " + shell_quoted(p.bbs_dos.substr(0, 2)) + " " +
         shell_quoted(batch_line("CD " + below_root(p.bbs_dos))) + " " +
         shell_quoted(batch_line(p.lister_dos + " L >" + s + ":\\OUT.TXT")) +
         " >\"$work/RUN.BAT\"\n";
    t += "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=\"$work\" timeout -k 5 \"$limit\" \"$emulator\" \\\n";
    t += "  -conf \"$work/dosbox.conf\"" + mounts + " \\\n";
    t += "  -c \"mount " + std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(spare)))) +
         " \\\"$work\\\"\" -c " + shell_quoted("call " + s + ":\\RUN.BAT") + " -c exit </dev/null >/dev/null 2>&1 &\n";
    // Run in the background and waited for, so a hang-up or an end signal ends it at once
    // (timeout hands the signal on) rather than after the time limit.
    t += "emulator_pid=$!\n";
    t += "trap 'kill \"$emulator_pid\" 2>/dev/null; wait \"$emulator_pid\"; exit 1' HUP INT TERM\n";
    t += "wait \"$emulator_pid\"\n";
    t += "# What the lister printed, without DOS's CR: the BBS sends each LF as CR LF.\n";
    t += "if [ -f \"$work/OUT.TXT\" ]; then tr -d '\\r' <\"$work/OUT.TXT\"; fi\n";
    t += "# The BBS stops passing output on when the command ends: time for the last bytes.\n";
    t += "sleep 1\n";
    out.text = t;
    return out;
}

LogonScript dosemu_script(const LogonScriptPlan& p) {
    LogonScript out;
    // dosemu2 makes the BBS directory a drive of its own and starts there: the lister is
    // named from it.
    std::string bbs = p.bbs_dos;
    if (!bbs.empty() && bbs.back() != '\\') bbs += '\\';
    if (p.lister_dos.size() <= bbs.size() || p.lister_dos.compare(0, bbs.size(), bbs) != 0 ||
        drive_of(p.lister_dos) != drive_of(bbs)) {
        out.refusal = "dosemu2 starts the lister in the BBS directory: put CANDLYTE.EXE there (or below it), or run "
                      "it with DOSBox (--emulator dosbox).";
        return out;
    }
    const std::string lister = p.lister_dos.substr(bbs.size());
    std::string t = script_start(p, "dosemu2 for at most " + std::to_string(p.time_limit) +
                                         " seconds, its text and the caller's keys\n# passed through the terminal.");
    t += "timeout --foreground -k 5 \"$limit\" \"$emulator\" -dumb -K " + shell_quoted(p.bbs_host) + " -E " +
         shell_quoted(lister + " L") + "\n";
    t += "# The BBS stops passing output on when the command ends: time for the last bytes.\n";
    t += "sleep 1\n";
    out.text = t;
    return out;
}

// ---- the batch file a host on Windows starts -------------------------------------------------

// Text inside a pair of double quotes of a cmd line: only "%" is cmd's there.
std::string cmd_quoted(std::string_view text) {
    std::string out;
    for (const char c : text) out += c == '%' ? std::string("%%") : std::string(1, c);
    return out;
}

// Text outside quotes (an ECHO line, a path between the quotes DOSBox's own argument holds):
// cmd's operators and its escape character escaped, "%" doubled.
std::string cmd_bare(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '%')
            out += "%%";
        else if (std::string_view("^&|<>").find(c) != std::string_view::npos)
            out += std::string("^") + c;
        else
            out += c;
    }
    return out;
}

// DOSBox's -c argument that mounts `dir` (a Windows path) as `letter`. The program takes its
// arguments apart as Windows programs do (the runtime's rules, or SDL's, which differ only
// in backslashes before a quote): a path with blanks goes in quotes of DOSBox's own, written
// \", and a final backslash gets a blank after it so that it escapes no quote.
std::string mount_argument(char letter, const std::string& dir) {
    const std::string l(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter))));
    if (dir.find(' ') != std::string::npos) return "\"mount " + l + " \\\"" + cmd_bare(dir) + "\\\"\"";
    return "\"mount " + l + " " + cmd_quoted(dir) + (dir.back() == '\\' ? " " : "") + "\"";
}

// The directory a drive of the DOS paths stands for on Windows: a mapping's, else the
// system's own drive.
std::string windows_root(char d, const DosView& view, std::string& refusal) {
    const std::string letter(1, d);
    platform::DriveReach r = platform::drive_reach(d);
    if (r.root.empty()) r.root = view.root_of(d);
    if (r.root.empty() && r.host_dir.empty() && platform::native_drive_exists(d)) r.root = letter + ":\\";
    if (r.root.empty()) {
        refusal = "Drive " + letter + ": is no drive of this system for DOSBox to mount; map it with --drive " + letter +
                  "=DIR or CANDLYTE_DRIVE_" + letter + ".";
        return {};
    }
    std::string root = platform::short_host_path(r.root);
    for (char& c : root)
        if (c == '/') c = '\\';
    while (root.size() > 3 && root.back() == '\\') root.pop_back();
    if (root.size() == 2 && root[1] == ':') root += '\\';
    if (root.find('"') != std::string::npos) {
        refusal = "DOSBox cannot mount " + root + ", the directory of drive " + letter + ": its name holds a double quote.";
        return {};
    }
    return root;
}

LogonScript batch_script(const LogonScriptPlan& p) {
    LogonScript out;
    std::set<char> drives = {drive_of(p.bbs_dos), drive_of(p.lister_dos)};
    std::string mounts;
    for (const char d : drives) {
        if (d == 'Z') {
            out.refusal = "DOSBox keeps drive Z: for its own programs and cannot mount the drive Z: that the BBS "
                          "directory or the lister lies on: run them from another drive letter (subst gives a "
                          "directory one).";
            return out;
        }
        const std::string root = windows_root(d, p.view, out.refusal);
        if (root.empty()) return out;
        mounts += " -c " + mount_argument(d, root);
    }
    char spare = 'T';
    while (spare < 'Y' && drives.count(spare) != 0) ++spare;
    const std::string s(1, spare);
    std::string emulator = p.emulator.path;
    for (char& c : emulator)
        if (c == '/') c = '\\';
    // A batch emulator is CALLed, or the lister's output would never be typed.
    const size_t dot = emulator.find_last_of('.');
    std::string ext = dot == std::string::npos ? std::string() : emulator.substr(dot);
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool call = ext == ".BAT" || ext == ".CMD";
    const std::string bbs = cmd_quoted(p.bbs_host);

    std::string t;
    auto line = [&t](const std::string& l) { t += l + "\r\n"; };
    line("@ECHO OFF");
    line(std::string(kLogonBatchMarker) + ": runs the Candlyte birthday lister when a caller logs on.");
    line("REM Written by candlyte-config /INSTALL, which writes it again each time it runs, and removed");
    line("REM by candlyte-config /UNINSTALL: change the set-up with candlyte-config, not here.");
    line("REM It runs the lister through DOSBox and shows the caller what the lister printed. A batch");
    line("REM file cannot end DOSBox after a time: with PAUSE_SCREEN=Yes each logon waits for a key.");
    line("SETLOCAL");
    line("SET \"emulator=" + cmd_quoted(emulator) + "\"");
    line("CD /D \"" + bbs + "\"");
    if (!p.chains.empty()) {
        line("REM The BBS's own logon commands, kept before the lister (/INSTALL, answer K).");
        for (const KeptCommand& k : p.chains)
            line("IF \"%~1\"==\"" + std::to_string(k.number) + "\" GOTO kept" + std::to_string(k.number));
        line("GOTO lister");
        for (const KeptCommand& k : p.chains) t += batch_chain_case(k);
        line(":back");
        // The command may have left the directory: the lister runs in the BBS's.
        line("CD /D \"" + bbs + "\"");
        line(":lister");
    }
    line("REM A directory of this run's own, which DOSBox mounts for the lister's output.");
    line(":work");
    line("SET \"work=%TEMP%\\candlyte-%RANDOM%%RANDOM%\"");
    line("IF EXIST \"%work%\" GOTO work");
    line("MKDIR \"%work%\"");
    line("IF NOT EXIST \"%work%\\\" EXIT /B 1");
    line("FOR %%I IN (\"%work%\") DO SET \"work=%%~sI\"");
    line("REM DOSBox's own settings: none of the sysop's files, no sound.");
    bool first = true;
    for (const char* c : {"[cpu]", "cycles=max", "[mixer]", "nosound=true", "[midi]", "mpu401=none", "mididevice=none",
                          "[speaker]", "pcspeaker=false", "tandy=off", "[sblaster]", "sbtype=none", "[gus]", "gus=false"}) {
        line(std::string(first ? ">" : ">>") + "\"%work%\\dosbox.conf\" ECHO " + c);
        first = false;
    }
    line(">\"%work%\\RUN.BAT\" ECHO @ECHO OFF");
    line(">>\"%work%\\RUN.BAT\" ECHO " + cmd_bare(p.bbs_dos.substr(0, 2)));
    line(">>\"%work%\\RUN.BAT\" ECHO " + cmd_bare("CD " + below_root(p.bbs_dos)));
    line(">>\"%work%\\RUN.BAT\" ECHO " + cmd_bare(p.lister_dos + " L >" + s + ":\\OUT.TXT"));
    line("REM Started in that directory, where a Windows DOSBox leaves its stdout.txt and stderr.txt.");
    line("CD /D \"%work%\"");
    line(std::string(call ? "CALL " : "") + "\"%emulator%\" -conf \"%work%\\dosbox.conf\" -noconsole" + mounts +
         " -c \"mount " + std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(spare)))) +
         " \\\"%work%\\\"\" -c \"call " + s + ":\\RUN.BAT\" -c exit <NUL >NUL 2>&1");
    line("CD /D \"" + bbs + "\"");
    line("REM What the lister printed, as it printed it: the BBS passes the bytes on.");
    line("IF EXIST \"%work%\\OUT.TXT\" TYPE \"%work%\\OUT.TXT\"");
    line("RD /S /Q \"%work%\"");
    out.text = t;
    return out;
}

}  // namespace

LogonScript logon_script(const LogonScriptPlan& plan) {
    if (plan.bbs_dos.size() < 2 || plan.lister_dos.size() < 2 || !platform::has_drive_letter(plan.bbs_dos) ||
        !platform::has_drive_letter(plan.lister_dos))
        return {{}, "The lister and the BBS directory need DOS paths for the emulator to run it."};
    if (plan.shell == LogonShell::cmd) return batch_script(plan);
    return plan.emulator.kind == Emulator::Kind::dosbox ? dosbox_script(plan) : dosemu_script(plan);
}

std::string write_file_of_ours(const std::string& path, const std::string& text, unsigned mode) {
    const std::string fresh = path + "-new";
    // A left-over new file of an earlier run that did not end is ours to replace.
    platform::robust_unlink(fresh.c_str());
    platform::FileHandle fd(
        platform::robust_open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!fd) return platform::error_text(errno);
    bool ok = platform::robust_write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
              platform::robust_fchmod(fd.get(), static_cast<mode_t>(mode)) && platform::robust_fsync(fd.get());
    int error = errno;
    fd.reset();
    if (ok && !platform::robust_rename(fresh.c_str(), path.c_str())) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        platform::robust_unlink(fresh.c_str());
        return platform::error_text(error);
    }
    return {};
}

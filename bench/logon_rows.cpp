// SPDX-License-Identifier: Apache-2.0
// Row 6: the logon command /INSTALL gives a 5.x BBS on Linux, as the host runs it.
//
// A tree as the host's wwivconfig makes it, with the stand-in lister (a DOS program that
// prints one line), installed with DOSBox. Ours: the LOGON_CMD value run through
// `/bin/bash -c` on a pseudo-terminal, as the host's STDIO mode runs it, from its start until
// the lister's line has arrived (the script then waits a second for the host's pump, which
// is not counted). The yardstick: DOSBox itself running the same batch, with the same
// settings, as a whole process: the least any way of running the DOS lister costs.
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "tools/lib/demo_bbs.h"

namespace bench {
namespace {

// The value of LOGON_CMD in [WWIV], as the host reads it.
std::string logon_cmd_of(const std::string& ini) {
    const size_t at = ini.find("\nLOGON_CMD");
    if (at == std::string::npos) return {};
    const size_t eq = ini.find('=', at);
    std::string v = ini.substr(eq + 1, ini.find('\n', eq) - eq - 1);
    v.erase(0, v.find_first_not_of(' '));
    return v;
}

}  // namespace

void logon_rows(const Config& c, Table& t) {
    const std::string what = "the installed logon command of a 5.x BBS on Linux, until the lister's line is shown";
    const std::string dosbox = which("dosbox");
    if (dosbox.empty()) {
        t.add({"6", what, "fails: DOSBox is not installed (Debian: dosbox)", "", "", "", ""});
        return;
    }
    const std::string bbs = c.work + "/logon/bbs", scratch = c.work + "/logon/direct";
    DemoOptions o;
    o.flavour = DemoFlavour::host5;
    o.lister = true;
    if (!make_demo_bbs(bbs, o).empty() || !make_dirs(scratch)) {
        t.add({"6", what, "fails: the demo tree could not be made", "", "", "", ""});
        return;
    }
    const RunResult quiet = run({c.program, "--set", "PAUSE_SCREEN=No"}, bbs);
    const RunResult install = run({c.program, "--emulator", dosbox, "--yes", "/INSTALL"}, bbs);
    std::string ini;
    read_text(bbs + "/wwiv.ini", ini);
    std::string cmd = logon_cmd_of(ini);
    if (!quiet.ok || !install.ok || cmd.find("%1") == std::string::npos) {
        t.add({"6", what, "fails: /INSTALL did not set LOGON_CMD " + install.err, "", "", "", ""});
        return;
    }
    cmd.replace(cmd.find("%1"), 2, "e/1/temp/chain.txt");  // as the host expands it

    // The same batch and settings, run by DOSBox directly.
    write_text(scratch + "/dosbox.conf",
               "[cpu]\ncycles=max\n[mixer]\nnosound=true\n[midi]\nmpu401=none\nmididevice=none\n[speaker]\n"
               "pcspeaker=false\ntandy=off\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n");
    write_text(scratch + "/RUN.BAT", "@ECHO OFF\r\nC:\r\nCD \\\r\nC:\\CANDLYTE.EXE L >T:\\OUT.TXT\r\n");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const std::vector<std::string> direct = {dosbox, "-conf", scratch + "/dosbox.conf", "-c", "mount c \"" + bbs + "\"",
                                             "-c", "mount t \"" + scratch + "\"", "-c", "call T:\\RUN.BAT", "-c", "exit"};

    const int reps = c.quick ? 3 : 11;
    std::vector<double> ours, theirs;
    std::string failure;
    for (int i = 0; i <= reps && failure.empty(); ++i) {  // the first of each is a warm-up
        // The BBS's environment, as the host passes it on.
        PtyChild child({"/bin/bash", "-c", cmd}, bbs, {"TERM=dumb", "PATH=" + c.path, "HOME=" + c.work}, 80, 25);
        // Read until the whole line is there: DOSBox starts silently for most of a second.
        std::string out;
        double last = 0;
        const double deadline = now_s() + 40;
        while (out.find("LISTER RAN\r\n") == std::string::npos && now_s() < deadline && !child.exited()) {
            double at = 0;
            out += child.read_until_quiet(0.2, deadline - now_s(), &at);
            if (at != 0) last = at;
        }
        child.finish(10);
        if (out.find("LISTER RAN\r\n") == std::string::npos || last == 0)
            failure = "the lister's line did not arrive";
        else if (i > 0)
            ours.push_back(last - child.start_time());
        const RunResult r = run(direct, bbs);
        std::string text;
        if (!r.ok || !read_text(scratch + "/OUT.TXT", text) || text.find("LISTER RAN") == std::string::npos)
            failure += " DOSBox alone did not run the batch";
        else if (i > 0)
            theirs.push_back(r.wall_s);
    }
    if (!failure.empty()) {
        t.add({"6", what, "fails: " + failure, "", "", "", ""});
        return;
    }
    const double o_s = median(ours), d_s = median(theirs);
    t.add({"6", what + fmt(" (median of %d)", reps), ms(o_s), "DOSBox running the same batch itself, as a process",
           ms(d_s), ratio(o_s, d_s), o_s <= 1.2 * d_s ? "met: within 1.2×" : "missed: 1.2× is the target"});
    std::fprintf(stderr, "  row 6: ours %s, DOSBox alone %s\n", ms(o_s).c_str(), ms(d_s).c_str());
}

}  // namespace bench

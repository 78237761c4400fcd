// SPDX-License-Identifier: Apache-2.0
// Row 2: processor time spent waiting for a key, the real editor in tmux against a program
// that polls the keyboard as a DOS key loop does. Both wait side by side over the same
// ten seconds, each in its own tmux session of a private server.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_rows.h"

namespace bench {
namespace {

// Both sleeps and rates rest on this one figure: it sets the length of the wait and is printed in
// the row's label.
constexpr double kWaitSeconds = 10;

// Both counters run from the start of the process, so only the difference of two samples means
// anything. A value of -1 says that the counter could not be read.
struct CpuSample {
    long long ticks = -1;  // utime + stime, in clock ticks
    long long run_ns = -1; // time on a processor, from schedstat (finer than ticks)
};

CpuSample sample(int pid) {
    CpuSample s;
    std::string stat;
    if (read_text("/proc/" + std::to_string(pid) + "/stat", stat)) {
        // The command name may hold blanks: the fields counted from after its ")".
        const size_t close = stat.rfind(')');
        // The name may hold a ")" as well, so the last one in the line is taken. A blank follows
        // it, and close + 2 is where the state begins, which is field 3 of the line. That is why
        // the count below starts at 3 and finds utime at 14 and stime at 15.
        if (close != std::string::npos) {
            std::istringstream in(stat.substr(close + 2));
            std::string field;
            long long utime = 0, stime = 0;
            for (int i = 3; in >> field; ++i) {
                if (i == 14) utime = std::atoll(field.c_str());
                if (i == 15) {
                    stime = std::atoll(field.c_str());
                    // Set only once both fields are in hand, so a line that breaks off early
                    // leaves ticks at -1.
                    s.ticks = utime + stime;
                    break;
                }
            }
        }
    }
    std::string sched;
    // The first number of schedstat is the time on a processor in nanoseconds, and atoll stops at
    // the blank after it. Without the file run_ns stays at -1, and key_wait_rows falls back to
    // ticks.
    if (read_text("/proc/" + std::to_string(pid) + "/schedstat", sched)) s.run_ns = std::atoll(sched.c_str());
    return s;
}

struct Tmux {
    std::string socket;
    std::string socket_path;  // known once the server runs
    // With -L every command goes to a server under its own socket name, so the user's own tmux
    // sessions are neither seen nor ended.
    std::vector<std::string> base() const { return {"tmux", "-L", socket}; }
    std::vector<std::string> cmd(std::vector<std::string> args) const {
        std::vector<std::string> v = base();
        v.insert(v.end(), args.begin(), args.end());
        return v;
    }
    // Looks at the pane's visible text every 50 ms. Returns false once limit_s has passed without
    // the text.
    bool wait_for_text(const std::string& session, const std::string& text, double limit_s) const {
        const double end = now_s() + limit_s;
        while (now_s() < end) {
            if (output_of(cmd({"capture-pane", "-p", "-t", session})).find(text) != std::string::npos) return true;
            usleep(50000);
        }
        return false;
    }
    // Has to run while the server is up, because the server itself is asked for the path and end()
    // needs it after the server is gone. The line end that tmux prints is cut off, or unlink would
    // look for another name.
    void note_socket() {
        socket_path = output_of(cmd({"display-message", "-p", "#{socket_path}"}));
        while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
    }
    // Ends the server and removes its socket, which a server that ended by itself leaves.
    void end() const {
        // The order matters: tmux reaches the server through the socket, so the socket may go only
        // after kill-server.
        run(cmd({"kill-server"}));
        if (!socket_path.empty()) unlink(socket_path.c_str());
    }
    // Text that is not a number becomes 0, which key_wait_rows refuses as a process number.
    int pane_pid(const std::string& session) const {
        return std::atoi(output_of(cmd({"display-message", "-p", "-t", session, "#{pane_pid}"})).c_str());
    }
};

}  // namespace

void key_wait_rows(const Config& c, Table& t) {
    const std::string measure = fmt("CPU while waiting for a key, %.0f s in tmux", kWaitSeconds);
    const std::string demo = demo_bbs(c);
    if (which("tmux").empty() || demo.empty()) {
        t.add({"2", measure, "not measured: " + std::string(demo.empty() ? "no demo BBS" : "tmux is missing"), "", "",
               "", ""});
        return;
    }
    // The harness's process number in the socket name keeps two runs at the same time apart.
    Tmux tm{fmt("candlyte-bench-%d", static_cast<int>(getpid())), ""};
    const std::string conf = c.work + "/tmux.conf";
    // The status line would take a row of the terminal away from the program.
    write_text(conf, "set -g escape-time 0\nset -g status off\n");
    // A server reads its configuration when it starts, so only this first command passes -f. With
    // "exec" the program takes the place of the shell, and pane_pid is then the program's own
    // process, not a shell that sleeps beside it.
    run(tm.cmd({"-f", conf, "new-session", "-d", "-s", "editor", "-x", "80", "-y", "25", "-c", demo,
                "exec " + c.program}));
    run(tm.cmd({"new-session", "-d", "-s", "spin", "-x", "80", "-y", "25", "exec " + c.bin + "/bench-key-spin"}));
    tm.note_socket();
    const bool ready = tm.wait_for_text("editor", "Filename:", 10) && tm.wait_for_text("spin", "waiting", 10);
    const int editor_pid = tm.pane_pid("editor");
    const int spin_pid = tm.pane_pid("spin");
    if (!ready || editor_pid <= 0 || spin_pid <= 0) {
        t.add({"2", measure, "not measured: the programs did not start in tmux", "", "", "", ""});
        tm.end();
        return;
    }
    usleep(300000);  // let the first frame's work finish
    // Both programs are sampled back to back on each side of one sleep, so they cover the same
    // stretch of time and the same load of the machine.
    const CpuSample e0 = sample(editor_pid), s0 = sample(spin_pid);
    const double t0 = now_s();
    usleep(static_cast<useconds_t>(kWaitSeconds * 1e6));
    const CpuSample e1 = sample(editor_pid), s1 = sample(spin_pid);
    // The sleep can last longer than asked, so the shares are taken from the measured span and not
    // from kWaitSeconds.
    const double span = now_s() - t0;
    // Each program gets its own key to end by and a moment to do so; kill-server then ends
    // whatever is left.
    run(tm.cmd({"send-keys", "-t", "editor", "F10"}));
    run(tm.cmd({"send-keys", "-t", "spin", "q"}));
    usleep(200000);
    tm.end();

    // At 100 ticks a second one tick is 10 ms, which over 10 s is 0.1 % of a core, as much as the
    // whole target. The ticks are therefore too coarse to judge by when nanoseconds are at hand.
    const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double ours_ticks_s = static_cast<double>(e1.ticks - e0.ticks) * tick;
    const double spin_ticks_s = static_cast<double>(s1.ticks - s0.ticks) * tick;
    // One flag chooses the clock for both programs, so the ratio does not set ticks against
    // nanoseconds.
    const bool fine = e0.run_ns >= 0 && e1.run_ns >= 0 && s0.run_ns >= 0;
    const double ours_s = fine ? static_cast<double>(e1.run_ns - e0.run_ns) * 1e-9 : ours_ticks_s;
    const double spin_s = fine ? static_cast<double>(s1.run_ns - s0.run_ns) * 1e-9 : spin_ticks_s;
    const double ours_share = ours_s / span * 100;
    // The tick row is added in either case and gives no verdict; the verdict comes with the row
    // below. A run time of 5 ms over 10 s, for example, is 0.05 % and meets the target.
    t.add({"2", measure + " (utime+stime from /proc/PID/stat)",
           fmt("%lld ticks = %s (%.3f %% of a core)", e1.ticks - e0.ticks, ms(ours_ticks_s).c_str(),
               ours_ticks_s / span * 100),
           "bench-key-spin: polls the keyboard without pause",
           fmt("%lld ticks = %.2f s (%.1f %% of a core)", s1.ticks - s0.ticks, spin_ticks_s, spin_ticks_s / span * 100),
           ratio(ours_ticks_s, spin_ticks_s), ""});
    if (fine) {
        t.add({"2", measure + " (run time from /proc/PID/schedstat, ns)",
               fmt("%s (%.4f %% of a core)", ms(ours_s).c_str(), ours_share), "bench-key-spin",
               fmt("%.2f s (%.1f %% of a core)", spin_s, spin_s / span * 100), ratio(ours_s, spin_s),
               ours_share < 0.1 ? "met: below 0.1 % of one core" : "missed: 0.1 % of one core or more"});
    } else {
        t.add({"2", measure, fmt("%.3f %% of a core", ours_share), "", "", "",
               ours_share < 0.1 ? "met: below 0.1 % of one core (tick resolution)"
                                : "missed: 0.1 % of one core or more"});
    }
}

}  // namespace bench

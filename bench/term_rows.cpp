// SPDX-License-Identifier: Apache-2.0
// Rows 3 and 4: what the editor sends to a terminal, how soon its first frame is complete
// and how much memory it takes, each measured on a pseudo-terminal of 80 x 25.
//
// Bytes are counted as they arrive on the pseudo-terminal's master side: after each key the
// harness reads until nothing has come for a quiet spell longer than any pause the program
// makes (the configurator's flash pauses 20 ms between frames).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "bench/frames.h"
#include "bench/micro.h"
#include "platform/term_renderer.h"
#include "tools/lib/demo_bbs.h"

namespace bench {
namespace {

// In seconds, and 15 times the flash's 20 ms pause. A program that paused longer than this would
// have one step's bytes counted under the next.
constexpr double kQuiet = 0.3;
constexpr int kColumns = 80;
constexpr int kRows = 25;

// The editor, nano and ncurses-reference all get the same terminal type and locale, so their byte
// counts can be compared.
std::vector<std::string> terminal_env(const Config& c) {
    return {"TERM=xterm-256color", "ESCDELAY=25", "LANG=C.UTF-8", "HOME=" + c.work, "PATH=" + c.path};
}

// The key is a name that key_named turns into the bytes a terminal sends. The order of the steps
// counts, since each key acts on the screen the one before it left.
struct Step {
    const char* what;
    const char* key;  // "" for the start
};

// The walk through the editor that row 3 measures.
const Step kSteps[] = {
    {"first frame", ""},
    {"highlight move (Down, item 1 to 2)", "Down"},
    {"highlight move (Up, item 2 to 1)", "Up"},
    {"open the ASCII path dialog (Enter)", "Enter"},
    {"close the path dialog (Enter on an empty entry)", "Enter"},
    {"highlight move (Up, item 1 to 13)", "Up"},
    {"enter the colour configurator (Enter)", "Enter"},
    {"one configurator flash (N: 30 frames)", "n"},
    {"leave the configurator (Q)", "q"},
    {"the unsaved-changes prompt (F10)", "F10"},
    {"leaving (N: blank screen, terminal restored)", "n"},
};
// Eleven steps but ten keys, as the first step is the start. The captured steps and the byte
// counts must both have this length, or terminal_rows gives up.
constexpr size_t kStepCount = sizeof kSteps / sizeof kSteps[0];

size_t full_repaint_bytes(const Frame& f) {
    // A new renderer for each call has no earlier frame to compare with, so it has to send the
    // whole screen.
    platform::TermRenderer r(kColumns, kRows, platform::RenderOptions{});
    std::string out;
    r.render(f.cells.data(), f.cursor_row, f.cursor_col, out);
    return out.size();
}

// Runs a program on the pseudo-terminal, pressing the keys one by one; returns the bytes
// that arrived before the first key and after each one (the last until it ended).
std::vector<size_t> bytes_per_step(const std::vector<std::string>& argv, const std::string& cwd, const Config& c,
                                   const std::vector<std::string>& keys, int* exit_code) {
    // The result has one entry more than there are keys, or none when the child did not start. In
    // that case exit_code is left alone, so callers set it to -1 beforehand.
    std::vector<size_t> sizes;
    PtyChild child(argv, cwd, terminal_env(c), kColumns, kRows);
    if (!child.started()) return sizes;
    sizes.push_back(child.read_until_quiet(kQuiet, 10).size());
    for (size_t i = 0; i < keys.size(); ++i) {
        child.send(keys[i]);
        // The last key is meant to end the program, so its bytes are collected up to the end and
        // take in the restoring of the terminal.
        if (i + 1 == keys.size()) sizes.push_back(child.finish(5).size());
        else sizes.push_back(child.read_until_quiet(kQuiet, 5).size());
    }
    // Reached with the child still running when there were no keys or the last one did not end it.
    // These bytes are not counted.
    if (!child.exited()) child.finish(2);
    *exit_code = child.exit_code();
    return sizes;
}

struct StartRun {
    double first_frame_s = 0;
    long rss_kb = 0;
    long anon_kb = -1;  // private anonymous memory once the first frame is shown
    bool ok = false;
};

// The field is passed with its colon, and atol skips the blanks after it: "RssAnon:   1234 kB"
// gives 1234. Returns -1 without a process, a readable file or the field.
long status_kb(int pid, const char* field) {
    std::string status;
    if (pid <= 0 || !read_text(fmt("/proc/%d/status", pid), status)) return -1;
    const size_t at = status.find(field);
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + std::strlen(field));
}

// Starts the program, waits for its first frame, and presses the key that quits. A run counts as
// ok only if something was drawn and the exit code is 0.
StartRun start_once(const std::vector<std::string>& argv, const std::string& cwd, const Config& c,
                    const std::string& quit) {
    StartRun r;
    PtyChild child(argv, cwd, terminal_env(c), kColumns, kRows);
    if (!child.started()) return r;
    double last = 0;
    const std::string first = child.read_until_quiet(kQuiet, 10, &last);
    // Read before the quit key is sent, because /proc has no memory figures for a process that has
    // ended.
    r.anon_kb = status_kb(child.program_pid(), "RssAnon:");
    child.send(quit);
    child.finish(5);
    // Taken from the time in last and not from the return of the read, so the quiet spell of 0.3 s
    // is not part of the figure.
    r.first_frame_s = last - child.start_time();
    r.rss_kb = child.maxrss_kb();
    r.ok = !first.empty() && child.exit_code() == 0;
    return r;
}

}  // namespace

// Builds the demo BBS on first use and hands back the same directory afterwards; CONFIG.DAT is the
// sign that it is there. An empty string from make_demo_bbs means success, while an empty string
// from here means failure.
std::string demo_bbs(const Config& c) {
    const std::string dir = c.work + "/demo-bbs";
    if (access((dir + "/CONFIG.DAT").c_str(), F_OK) == 0) return dir;
    DemoOptions o;
    return make_demo_bbs(dir, o).empty() ? dir : "";
}

// Row 3 comes first and row 4 after it, so each early return in row 3 leaves row 4 out as well.
// One "not measured" row then gives the reason.
void terminal_rows(const Config& c, Table& t) {
    const std::string demo = demo_bbs(c);
    if (demo.empty()) {
        t.add({"3", "bytes to the terminal", "not measured: no demo BBS", "", "", "", ""});
        return;
    }
    std::vector<ScriptKey> script;
    std::vector<std::string> key_bytes;
    // Starts at 1 because the first step has no key. The capture and the real program get the same
    // keys, so index i means the same step in cap.steps and in ours.
    for (size_t i = 1; i < kStepCount; ++i) {
        script.push_back(key_named(kSteps[i].key));
        key_bytes.push_back(script.back().terminal_bytes);
    }

    // The frames the screen library produced, for the full-repaint yardstick.
    const Capture cap = capture_editor(demo, script);
    // The first two steps must have a frame, as back() is called on them below. Later steps may
    // have none; the loop over the steps deals with that.
    if (!cap.error.empty() || cap.steps.size() != kStepCount || cap.steps[0].empty() || cap.steps[1].empty()) {
        t.add({"3", "bytes to the terminal", "not measured: " + (cap.error.empty() ? "frames missing" : cap.error), "",
               "", "", ""});
        return;
    }

    int code = -1;
    const std::vector<size_t> ours = bytes_per_step({c.program}, demo, c, key_bytes, &code);
    if (ours.size() != kStepCount || code != 0) {
        t.add({"3", "bytes to the terminal", fmt("not measured: the program ended with %d", code), "", "", "", ""});
        return;
    }

    // ncurses drawing the first frame, then the frame with the highlight moved.
    const Frame& first = cap.steps[0].back();
    const Frame& moved = cap.steps[1].back();
    const std::string fa = c.work + "/frame-first.bin", fb = c.work + "/frame-moved.bin";
    write_frame(fa, first);
    write_frame(fb, moved);
    int nc_code = -1;
    // The reference waits for a key after each frame: the first "x" brings the second frame, the
    // second ends it. That makes three counts: first frame, moved frame and the bytes of leaving.
    const std::vector<size_t> nc =
        bytes_per_step({c.bin + "/ncurses-reference", fa, fb}, c.work, c, {"x", "x"}, &nc_code);
    const bool have_nc = nc.size() == 3 && nc_code == 0;

    // The renderer itself on the captured frames: the highlight move as a pure function.
    platform::TermRenderer renderer(kColumns, kRows, platform::RenderOptions{});
    std::string out;
    // This render only tells the renderer what is on the screen. Its bytes are thrown away, so
    // that pure_move holds nothing but the change to the second frame.
    renderer.render(first.cells.data(), first.cursor_row, first.cursor_col, out);
    out.clear();
    renderer.render(moved.cells.data(), moved.cursor_row, moved.cursor_col, out);
    const size_t pure_move = out.size();
    bool flip = false;
    // The two frames take turns, because drawing one frame again and again would leave nothing to
    // update. The first call repeats the frame already drawn; from the second on, each is a
    // highlight move.
    const double render_s = micro_seconds("render highlight move", [&] {
        const Frame& f = flip ? first : moved;
        flip = !flip;
        out.clear();
        renderer.render(f.cells.data(), f.cursor_row, f.cursor_col, out);
        // Keeps the compiler from dropping the work because nobody reads the output.
        benchmark::DoNotOptimize(out.data());
    });

    for (size_t i = 0; i < kStepCount; ++i) {
        const std::vector<Frame>& frames = cap.steps[i];
        const std::string what = std::string("bytes: ") + kSteps[i].what;
        const double o = static_cast<double>(ours[i]);
        if (frames.empty()) {
            t.add({"3", what, fmt("%zu B", ours[i]), "(no frame presented)", "", "", ""});
            continue;
        }
        // The last frame stands for all frames of the step: 30 frames with a last repaint of 2000
        // B give a yardstick of 60000 B.
        const double full = static_cast<double>(full_repaint_bytes(frames.back())) * static_cast<double>(frames.size());
        const std::string yard = frames.size() == 1 ? "full repaint of the same frame"
                                                    : fmt("a full repaint of each of its %zu frames", frames.size());
        std::string target;
        // Only the first Down has a target. If a full repaint is 5000 B, the move must stay under
        // 500 B.
        const bool move = i == 1;
        if (move) target = o < full / 10 ? "met: under a tenth of a full repaint" : "missed: not under a tenth of a full repaint";
        t.add({"3", what, fmt("%zu B", ours[i]), yard, fmt("%.0f B", full), ratio(o, full), target});
        // The reference draws only the frames of steps 0 and 1, so later steps have no count to
        // set against it.
        if (have_nc && i <= 1) {
            const double n = static_cast<double>(nc[i]);
            std::string nt;
            if (move) nt = o <= n ? "met: at most the ncurses reference's bytes" : "missed: more than ncurses";
            t.add({"3", what, fmt("%zu B", ours[i]), "ncurses-reference, same frame(s)", fmt("%zu B", nc[i]), ratio(o, n),
                   nt});
        } else if (!have_nc && i == 1) {
            t.add({"3", what, fmt("%zu B", ours[i]), "ncurses-reference", fmt("fails (exit %d)", nc_code), "–",
                   "not measured"});
        }
    }
    t.add({"3", "highlight move through the renderer alone (pure function, captured frames)",
           fmt("%zu B, %.0f ns a render", pure_move, render_s * 1e9), "bytes seen on the pseudo-terminal",
           fmt("%zu B", ours[1]), ratio(static_cast<double>(pure_move), static_cast<double>(ours[1])), ""});

    // Row 4: start to first frame and peak memory, against nano opening the same file. The
    // two alternate, so that a busy moment of the machine falls on both alike.
    const std::string nano = which("nano");
    // Both counts are odd, so there is a middle run for the median.
    const int reps = c.quick ? 5 : 31;
    std::vector<double> ours_t, nano_t, ours_rss, nano_rss, ours_anon, nano_anon;
    bool ours_ok = true, nano_ok = !nano.empty();
    for (int i = 0; i < reps; ++i) {
        const StartRun a = start_once({c.program}, demo, c, "\x1b[21~");
        // One bad run spoils the whole of row 4, even if later runs end well.
        ours_ok = ours_ok && a.ok;
        ours_t.push_back(a.first_frame_s);
        ours_rss.push_back(static_cast<double>(a.rss_kb));
        ours_anon.push_back(static_cast<double>(a.anon_kb));
        if (nano_ok) {
            // Control-X leaves nano, as F10 leaves the editor above. The user's nanorc is ignored,
            // since its settings could change the time and memory. After a failed run nano is not
            // started again, and row 4 is given without the comparison.
            const StartRun b = start_once({nano, "--ignorercfiles", "WWIV.INI"}, demo, c, "\x18");
            nano_ok = b.ok;
            nano_t.push_back(b.first_frame_s);
            nano_rss.push_back(static_cast<double>(b.rss_kb));
            nano_anon.push_back(static_cast<double>(b.anon_kb));
        }
    }
    if (!ours_ok) {
        t.add({"4", "start to first frame", "not measured: the program did not start and end cleanly", "", "", "", ""});
        return;
    }
    const double ot = median(ours_t), orss = median(ours_rss);
    const double ot_min = *std::min_element(ours_t.begin(), ours_t.end());
    const std::string runs = fmt("(median of %d; fastest in brackets)", reps);
    if (!nano_ok) {
        t.add({"4", "start to first frame " + runs, ms(ot), "nano WWIV.INI", "not measured", "–", ""});
        t.add({"4", "peak resident memory (ru_maxrss)", fmt("%.0f KB", orss), "nano WWIV.INI", "not measured", "–", ""});
        return;
    }
    const double nt = median(nano_t), nrss = median(nano_rss);
    const double nt_min = *std::min_element(nano_t.begin(), nano_t.end());
    t.add({"4", "start to first frame complete, in a pseudo-terminal " + runs, ms(ot) + " (" + ms(ot_min) + ")",
           "nano WWIV.INI (same file)", ms(nt) + " (" + ms(nt_min) + ")", ratio(ot, nt),
           ot < nt ? "met: faster than nano" : "missed: not faster than nano"});
    t.add({"4", fmt("peak resident memory (ru_maxrss, median of %d)", reps), fmt("%.0f KB", orss),
           "nano WWIV.INI (same file)", fmt("%.0f KB", nrss), ratio(orss, nrss),
           orss < nrss ? "met: less than nano" : "missed: not less than nano"});
    const double oa = median(ours_anon), na = median(nano_anon);
    // A figure that could not be read is -1, so a negative median means there is nothing to
    // compare, and the row is left out.
    if (oa >= 0 && na >= 0)
        t.add({"4", "of which private anonymous memory (RssAnon once the first frame is shown)", fmt("%.0f KB", oa),
               "nano WWIV.INI", fmt("%.0f KB", na), ratio(oa, na), ""});
}

}  // namespace bench

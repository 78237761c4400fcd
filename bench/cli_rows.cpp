// SPDX-License-Identifier: Apache-2.0
// Row 5: one setting changed from a script, `candlyte-config --set`, as a whole process.
//
// Each host file gets a demo BBS of its own with the file as its WWIV.INI (the [Candlyte]
// section last), and copies of the file for the yardsticks: `crudini --set`, the tool a
// sysop would reach for; the rename floor (bench-ini-save rename-sync), the least a save that
// replaces the whole file by a new one and keeps it safe on disk can do; and, for comparison,
// the copy floor with its flush, what a rewrite in place from the section on needs.
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "driver/settings.h"
#include "tools/lib/demo_bbs.h"

namespace bench {
namespace {

// The section with every value written out, so nothing but the value set changes in a run.
std::string explicit_section() {
    std::string s = "[Candlyte]\n";
    for (int i = 0; default_settings_lines[i] != nullptr; ++i) {
        std::string line = default_settings_lines[i];
        if (line.back() == '$') line.replace(line.size() - 1, 1, "GFILES");
        s += line + "\n";
    }
    return s;
}

}  // namespace

void cli_set_rows(const Config& c, Table& t) {
    const std::string tool = c.bin + "/bench-ini-save";
    const std::string crudini = which("crudini");
    const int reps = c.quick ? 3 : 21;
    const int crudini_reps = c.quick ? 1 : 11;
    int n = 0;
    for (const char* host_name : host_files(c)) {
        std::string host;
        if (!host_text(c, host_name, host)) continue;
        if (!host.empty() && host.back() != '\n') host += '\n';
        const std::string text = host + "\n" + explicit_section();
        const size_t section_at = host.size() + 1 + std::string("[Candlyte]\n").size();
        const std::string dir = c.work + "/cli/" + std::to_string(n++);
        DemoOptions demo;
        demo.ini = DemoIni::none;
        if (!make_demo_bbs(dir + "/bbs", demo).empty()) continue;
        make_dirs(dir + "/crudini");
        make_dirs(dir + "/copy");
        const std::string ours = dir + "/bbs/WWIV.INI", cru_file = dir + "/crudini/WWIV.INI",
                          copy_file = dir + "/copy/WWIV.INI";
        for (const std::string& f : {ours, cru_file, copy_file}) write_text(f, text);

        auto set = [&](const char* v) {
            return std::vector<std::string>{c.program, "--bbsdir", dir + "/bbs", "--set", std::string("HEADER_STYLE=") + v};
        };
        // Warm-up runs, so the timed ones find everything in the cache; then the value
        // alternates between 1 and 10, so each run changes the section's length.
        repeat(1, {set("10")});
        repeat(1, {{tool, "copy-sync", copy_file, std::to_string(section_at)}});
        const Timing mine = repeat(reps, {set("1"), set("10")});
        const Timing floor = repeat(reps, {{tool, "copy-sync", copy_file, std::to_string(section_at)}});
        repeat(1, {{tool, "rename-sync", copy_file}});
        const Timing rename_floor = repeat(reps, {{tool, "rename-sync", copy_file}});
        Timing cru;
        if (crudini.empty())
            cru.failure = "crudini is not installed";
        else
            cru = repeat(crudini_reps, {{crudini, "--set", cru_file, "Candlyte", "HEADER_STYLE", "1"},
                                        {crudini, "--set", cru_file, "Candlyte", "HEADER_STYLE", "10"}});
        const std::string what = fmt("--set of one key as a process: %s + [Candlyte] at end (%s)", host_name,
                                     size_text(static_cast<double>(text.size())).c_str());
        if (!mine.failure.empty() || !floor.failure.empty() || !rename_floor.failure.empty()) {
            t.add({"5", what, "fails: " + mine.failure + floor.failure + rename_floor.failure, "", "", "", ""});
            continue;
        }
        // The file afterwards: the text it started with, the last value set in place.
        std::string now, expected = text;
        const std::string key = "HEADER_STYLE        =";
        expected.replace(expected.find(key, section_at - 11) + key.size(), 1, reps % 2 == 1 ? "1" : "10");
        const bool intact = read_text(ours, now) && now == expected;
        const double o = mine.median_s(), f = rename_floor.median_s(), cf = floor.median_s();
        const bool met = o <= 1.1 * f;
        t.add({"5", what, ms(o) + (intact ? "" : " — FILE NOT AS EXPECTED"),
               "rename floor: the file written whole beside it, fsync, rename, fsync the directory, as a process", ms(f),
               ratio(o, f), met ? "met: within 1.1×" : "missed: 1.1× is the target"});
        t.add({"5", what, ms(o), "copy floor + fdatasync, as a process (what a rewrite in place needs)", ms(cf),
               ratio(o, cf), ""});
        if (cru.failure.empty())
            t.add({"5", what, ms(o), fmt("crudini --set (%d runs)", crudini_reps), ms(cru.median_s()),
                   ratio(o, cru.median_s()), ""});
        else
            t.add({"5", what, ms(o), "crudini --set", "fails: " + cru.failure, "–", ""});
        std::fprintf(stderr, "  row 5: %s: ours %s, floor %s\n", host_name, ms(o).c_str(), ms(f).c_str());  // against the rename floor
    }
}

}  // namespace bench

// SPDX-License-Identifier: Apache-2.0
// Row 1: saving one changed setting into WWIV.INI.
//
// Each case is one file, copied three times so that every contender works on a file only
// it has touched: our section store (bench-ini-save save), crudini --set, and the copy
// floor (bench-ini-save copy / copy-sync). All three are whole processes, started the same
// way, so start-up costs are part of every figure alike.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_rows.h"
#include "bench/micro.h"
#include "driver/settings.h"
#include "inifile/ini_file.h"
#include "tools/lib/host_ini.h"

namespace bench {
namespace {

// One prepared input file. build_case fills it from a CasePlan, and ini_save_rows writes the text
// to disk and hands section_at to the copy floors as their OFFSET, so the two must agree to the
// byte.
struct Case {
    std::string name;     // shown in the table
    std::string text;     // the whole file
    size_t section_at = 0;  // offset just after the [Candlyte] header line
    bool at_end = false;
    bool generated = false;
};

// The settings lines exactly as the defaults hold them, up to the null pointer that ends the
// array. check_ours later swaps a single character of the HEADER_STYLE line, so it relies on the
// value there being one character long.
std::string candlyte_section() {
    std::string s = "[Candlyte]\n";
    for (int i = 0; default_settings_lines[i] != nullptr; ++i) s += std::string(default_settings_lines[i]) + "\n";
    return s;
}

// Other programs' sections, as a host with many nodes and add-ons keeps them.
void append_filler(std::string& text, size_t target) {
    char buf[1024];
    // The size is tested before an entry is added, so the text ends at or a little past the
    // target, by less than one entry of roughly 280 bytes. A text already that long gets nothing.
    for (unsigned n = 1; text.size() < target; ++n) {
        std::snprintf(buf, sizeof buf,
                      "[NODE%05u]\n"
                      "; Node %u, written by the node set-up program\n"
                      "NODE_NAME=Candle Light BBS node %u\n"
                      "PHONE=555-%04u\n"
                      "NODE_PATH=C:\\BBS\\NODES\\%05u\\\n"
                      "TEMP_DIR=C:\\BBS\\TEMP\\%05u\\\n"
                      "BATCH_DIR=C:\\BBS\\BATCH\\%05u\\\n"
                      "COMM_PORT=%u\n"
                      "BAUD_RATE=38400\n"
                      "SPAWNOPTS[LOGON]=FOSSIL,NOHUP\n"
                      "LAST_CALL=12/22/95 14:%02u\n"
                      "\n",
                      n, n, n, n % 10000, n, n, n, n % 4 + 1, n % 60);
        text += buf;
    }
}

// The cases in order, each built only when its turn comes, so that the harness holds one
// file's text at a time.
struct CasePlan {
    const char* fixture;  // a host file with the section appended, or nullptr
    size_t size;          // for generated files
    bool at_end;
};


// Host files come in reverse, so the first one of host_files is measured last among them. Then
// each generated size appears twice, section near the start and section at the end, which the
// growth and position rows at the end of ini_save_rows pair up again.
std::vector<CasePlan> case_plans(const Config& c) {
    std::vector<CasePlan> v;
    const std::vector<const char*> hosts = host_files(c);
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) v.push_back({*it, 0, true});
    std::vector<size_t> sizes = {1000000, 10000000, 100000000};
    // Quick mode drops the last entry, so the 100 MB size has to stay at the end of the list.
    if (c.quick) sizes.pop_back();
    for (size_t size : sizes) {
        v.push_back({nullptr, size, false});
        v.push_back({nullptr, size, true});
    }
    return v;
}

// Returns false, with k untouched, when the host text cannot be read; the caller then skips the
// case. Generated files begin with the first host file and are padded to size with filler.
bool build_case(const Config& c, const CasePlan& plan, Case& k) {
    const std::string section = candlyte_section();
    const std::string header = "[Candlyte]\n";
    std::string host;
    if (!host_text(c, plan.fixture != nullptr ? plan.fixture : host_files(c).front(), host)) return false;
    if (plan.fixture == nullptr) {
        // crudini refuses a line that starts with ':' (the own host file has one, as some real
        // ones do); the generated files are there to compare with it, so theirs is a comment.
        for (size_t at = host.find("\n:"); at != std::string::npos; at = host.find("\n:", at)) host[++at] = ';';
    }
    // The section header must start a line of its own, so a missing final line end is supplied
    // before the blank line that separates host and section.
    if (!host.empty() && host.back() != '\n') host += '\n';
    host += "\n";
    k.at_end = plan.at_end;
    k.generated = plan.fixture == nullptr;
    if (!k.generated) {
        k.name = std::string(plan.fixture) + " + [Candlyte] at end";
        k.text = host + section;
        // The header with its line end is 11 bytes, so after a host text of 2000 bytes the
        // section's first setting starts at offset 2011.
        k.section_at = host.size() + header.size();
        return true;
    }
    const std::string size = size_text(static_cast<double>(plan.size));
    k.text = host;
    if (!plan.at_end) {
        k.name = "generated " + size + ", section near start";
        k.section_at = k.text.size() + header.size();
        k.text += section + "\n";
        // The section is already part of the text here, so the target is the full size. The offset
        // taken above stays right because filler is only appended.
        append_filler(k.text, plan.size);
    } else {
        k.name = "generated " + size + ", section at end";
        // Room is left for the blank line and the section. As filler may overshoot but never falls
        // short, the finished file is at least plan.size bytes, which the pairing by whole
        // megabytes at the end depends on.
        append_filler(k.text, plan.size - section.size() - 1);
        k.text += "\n";
        k.section_at = k.text.size() + header.size();
        k.text += section;
    }
    return true;
}

// Our file after the runs must be the original with only the HEADER_STYLE value changed.
bool check_ours(const std::string& file, const std::string& original, const std::string& value) {
    std::string now;
    if (!read_text(file, now)) return false;
    std::string expected = original;
    // The name padded to 20 columns and then the equals sign, the same layout that bench-ini-save
    // writes with "%-20s=%s". A different padding there would make this comparison fail.
    const std::string key = "HEADER_STYLE        =";
    const size_t at = expected.find("[Candlyte]\n");
    // Searching from the section header on keeps a line of the same name in the host part from
    // being taken. If the header was not found, this search starts at npos and finds nothing
    // either.
    const size_t k = expected.find(key, at);
    if (at == std::string::npos || k == std::string::npos) return false;
    // One character goes out and the whole new value comes in, so "1" can become "10". Any other
    // difference in the file, even a single byte, makes the comparison below false.
    expected.replace(k + key.size(), 1, value);
    return now == expected;
}

}  // namespace

double Timing::median_s() const { return median(wall); }

// Run i takes list i modulo the number of lists, so 3 runs over {1, 10} set 1, 10, 1 and an odd
// count ends on the first list. argvs must not be empty. After a failure the earlier runs stay in
// wall and rss, so callers look at failure before using a median.
Timing repeat(int reps, const std::vector<std::vector<std::string>>& argvs) {
    Timing t;
    for (int i = 0; i < reps; ++i) {
        const RunResult r = run(argvs[static_cast<size_t>(i) % argvs.size()]);
        if (!r.ok) {
            t.failure = r.err.empty() ? fmt("exit code %d", r.exit_code) : r.err;
            return t;
        }
        t.wall.push_back(r.wall_s);
        t.rss.push_back(static_cast<double>(r.maxrss_kb));
    }
    return t;
}

// The order matters: the front entry is the base of the generated files and the one case that is
// also saved in this process.
std::vector<const char*> host_files(const Config& c) {
    if (c.host_ini_dir.empty()) return {kOwnHost};
    return {"wwiv-5x.ini", "wwiv-500.ini"};
}

bool host_text(const Config& c, const char* name, std::string& out) {
    if (std::strcmp(name, kOwnHost) == 0) {
        out = host_ini_text();
        return true;
    }
    return read_text(c.host_ini_dir + "/" + name, out);
}

void ini_save_rows(const Config& c, Table& t) {
    const std::string tool = c.bin + "/bench-ini-save";
    const std::string crudini = which("crudini");
    // The few figures of a finished case that the comparisons after the loop need; its text and
    // its files are gone by then.
    struct Result {
        std::string name;
        size_t size;
        bool at_end;
        bool generated;
        double ours;
        double rss;
    };
    std::vector<Result> results;
    for (const CasePlan& plan : case_plans(c)) {
        Case k;
        if (!build_case(c, plan, k)) continue;
        // The number counts successful cases, so the case after a failed one gets the same
        // directory. That is why the failure branch removes the tree before going on.
        const std::string dir = c.work + "/ini/" + std::to_string(results.size());
        for (const char* who : {"ours", "crudini", "copy", "inplace"}) {
            make_dirs(dir + "/" + who);
            write_text(dir + "/" + who + "/WWIV.INI", k.text);
        }
        // A second hard link: the save cannot replace the file and rewrites it in place.
        const bool in_place_case = !k.generated && link((dir + "/inplace/WWIV.INI").c_str(),
                                                        (dir + "/inplace/WWIV.LNK").c_str()) == 0;
        const size_t size = k.text.size();
        const bool big = size > 50000000;
        const bool mid = size > 5000000;
        // Larger files get fewer runs: 21 at 1 MB, 11 at 10 MB, 5 at 100 MB. The counts are all
        // odd, and the order of the values set below relies on that.
        const int reps = c.quick ? 3 : big ? 5 : mid ? 11 : 21;
        const int crudini_reps = c.quick ? 1 : big ? 1 : mid ? 3 : size > 500000 ? 5 : 11;
        const std::string ours_dir = dir + "/ours";
        const std::string copy_file = dir + "/copy/WWIV.INI";
        const std::string in_place_dir = dir + "/inplace";
        const std::string crudini_file = dir + "/crudini/WWIV.INI";
        const std::string offset = std::to_string(k.section_at);

        // One unrecorded run of each first, so every timed run finds the file in the cache.
        repeat(1, {{tool, "save", ours_dir, "10"}});
        repeat(1, {{tool, "copy", copy_file, offset}});
        // The value alternates between 1 and 10, so every save changes the section's length
        // and everything after it moves: the whole rest of the file must be written, as the
        // copy floor does. Then the same with 1 and 2, where the length stays.
        Timing ours = repeat(reps, {{tool, "save", ours_dir, "1"}, {tool, "save", ours_dir, "10"}});
        // With an odd number of runs the series before ended on "1", so starting with "2" keeps
        // the length unchanged from the first run on.
        Timing same = repeat(reps, {{tool, "save", ours_dir, "2"}, {tool, "save", ours_dir, "1"}});
        Timing copy = repeat(reps, {{tool, "copy", copy_file, offset}});
        Timing copy_sync = repeat(reps, {{tool, "copy-sync", copy_file, offset}});
        Timing find_copy = repeat(reps, {{tool, "find-copy-sync", copy_file}});
        Timing rename_floor, in_place;
        // Both extra contenders run for host files only. For generated files the two timings stay
        // empty with no failure text, so the rows below test k.generated before they look at them.
        if (!k.generated) {
            // This replaces the copy by a new file, so it comes after the copy floors have
            // finished with the original one.
            repeat(1, {{tool, "rename-sync", copy_file}});
            repeat(1, {{tool, "save", in_place_dir, "10"}});
            rename_floor = repeat(reps, {{tool, "rename-sync", copy_file}});
            if (in_place_case)
                in_place = repeat(reps, {{tool, "save", in_place_dir, "1"}, {tool, "save", in_place_dir, "10"}});
        }
        Timing cru;
        if (crudini.empty()) {
            cru.failure = "crudini is not installed";
        } else {
            cru = repeat(crudini_reps, {{crudini, "--set", crudini_file, "Candlyte", "HEADER_STYLE", "1"},
                                        {crudini, "--set", crudini_file, "Candlyte", "HEADER_STYLE", "2"}});
        }
        // Only a failure of our own save drops the case. A failing or absent crudini is reported
        // in its row and the rest goes on.
        if (!ours.failure.empty() || !same.failure.empty()) {
            t.add({"1", "save one setting: " + k.name, "fails: " + ours.failure + same.failure, "", "", "", ""});
            remove_tree(dir);
            continue;
        }
        // The last series was {2, 1}: three runs set 2, 1, 2, so an odd count leaves 2 in the
        // file.
        const std::string last = reps % 2 == 1 ? "2" : "1";
        // This has to happen before the in-process saves further down, which change the same file
        // again.
        const bool intact = check_ours(ours_dir + "/WWIV.INI", k.text, last);
        const double o = ours.median_s();
        const std::string what = fmt("save one setting, length changes: %s (%s, section at byte %zu)", k.name.c_str(),
                                     size_text(static_cast<double>(size)).c_str(), k.section_at);
        // The mark goes only on the crudini row, the first one of the case.
        const std::string ok = intact ? "" : " — FILE NOT AS EXPECTED";
        if (cru.failure.empty()) {
            t.add({"1", what, ms(o) + ok, fmt("crudini --set (%d run%s)", crudini_reps, crudini_reps == 1 ? "" : "s"),
                   ms(cru.median_s()), ratio(o, cru.median_s()), ""});
        } else {
            t.add({"1", what, ms(o) + ok, "crudini --set", "fails: " + cru.failure, "–", ""});
        }
        t.add({"1", what, ms(o), "copy floor: pread/pwrite from the section to the end", ms(copy.median_s()),
               ratio(o, copy.median_s()), ""});
        t.add({"1", what, ms(o), "copy floor + fdatasync", ms(copy_sync.median_s()), ratio(o, copy_sync.median_s()),
               ""});
        t.add({"1", what, ms(o), "find floor: read up to the header (1 MB blocks, memmem), then copy + fdatasync",
               ms(find_copy.median_s()), ratio(o, find_copy.median_s()), ""});
        if (!k.generated && rename_floor.failure.empty()) {
            const double f = rename_floor.median_s();
            // With a floor of 10 ms, a save of up to 11 ms meets the target.
            t.add({"1", what, ms(o), "rename floor: read the file, write it whole beside it, fsync, rename, fsync the directory",
                   ms(f), ratio(o, f), o <= 1.1 * f ? "met: within 1.1×" : "missed: 1.1× is the target"});
        }
        if (!k.generated && in_place_case && in_place.failure.empty())
            t.add({"1", "save one setting, length changes, rewritten in place (the file has a second hard link): " + k.name,
                   ms(in_place.median_s()), "the save by a new file", ms(o), ratio(in_place.median_s(), o), ""});
        t.add({"1", "save one setting, same length (1 ↔ 2): " + k.name, ms(same.median_s()),
               "length changes (1 ↔ 10)", ms(o), ratio(same.median_s(), o), ""});
        // The higher of the two medians, so a series that needs more memory is not hidden by the
        // other.
        const double rss = std::max(median(ours.rss), median(same.rss));
        t.add({"1", "our peak memory (ru_maxrss): " + k.name, fmt("%.0f KB", rss), "crudini's peak memory",
               cru.failure.empty() ? fmt("%.0f KB", median(cru.rss)) : "–",
               cru.failure.empty() ? ratio(rss, median(cru.rss)) : "–", ""});
        // The name starts with its host file's name, so this prefix test picks the front host file
        // alone.
        if (!k.generated && k.name.rfind(host_files(c).front(), 0) == 0) {
            // The same save without the process around it.
            char here[4096];
            // The saves open WWIV.INI by its bare name, so the process has to stand in that
            // directory. It moves only once it knows the way back.
            if (getcwd(here, sizeof here) != nullptr && chdir(ours_dir.c_str()) == 0) {
                bool flip = false;
                bool all_ok = true;
                const double in_process = micro_seconds("IniFile save, " + k.name, [&] {
                    IniFile ini;
                    // The call stands left of the &&, so the file is opened in every iteration
                    // even after a failure, while all_ok, once false, stays false.
                    all_ok = ini.open("WWIV.INI", "Candlyte", nullptr) == IniOpen::found && all_ok;
                    ini.set(flip ? "HEADER_STYLE        =1" : "HEADER_STYLE        =10");
                    flip = !flip;
                    all_ok = ini.close().ok && all_ok;
                });
                // Without the return, a relative work or tool path would no longer resolve for the
                // clean-up and the cases that follow.
                if (chdir(here) != 0) std::perror(here);
                t.add({"1", "the same save in this process (Google Benchmark, median of 5): " + k.name,
                       all_ok ? ms(in_process) : "fails", "the save as a process of its own", ms(o),
                       ratio(in_process, o), ""});
            }
        }
        results.push_back({k.name, size, k.at_end, k.generated, o, rss});
        std::fprintf(stderr, "  row 1: %s: ours %s\n", k.name.c_str(), ms(o).c_str());
        // Removing each case at once keeps the disk from holding several sets of 100 MB copies.
        remove_tree(dir);
    }

    // Growth with size and position, from the generated files.
    const Result* small_end = nullptr;
    // These point into results, which no longer grows from here on, so they stay valid.
    const Result* small_start = nullptr;
    for (const Result& r : results) {
        // The bounds 2000000 here and 5000000 below split the generated files into the 1 MB
        // baselines and the larger ones, whatever the small overshoot of the filler.
        if (!r.generated || r.size > 2000000) continue;
        (r.at_end ? small_end : small_start) = &r;
    }
    for (const Result& r : results) {
        if (!r.generated || r.size < 5000000) continue;
        const Result* base = r.at_end ? small_end : small_start;
        // The 1 MB case may have failed and left no baseline; then there is nothing to compare
        // with.
        if (base == nullptr) continue;
        const std::string where = r.at_end ? "section at end" : "section near start";
        const double grown = static_cast<double>(r.size) / static_cast<double>(base->size);
        t.add({"1", fmt("save time growth, %s: %s vs 1 MB", where.c_str(), size_text(static_cast<double>(r.size)).c_str()),
               ms(r.ours), fmt("same at %s (file %.0f× larger)", size_text(static_cast<double>(base->size)).c_str(), grown),
               ms(base->ours), ratio(r.ours, base->ours), ""});
        if (r.at_end) {
            // The text before the section grew with the file; memory must not.
            const bool flat = r.rss <= base->rss * 1.1 + 512;
            // The limit is a tenth more plus 512 KB: a baseline of 4000 KB allows 4912 KB.
            t.add({"1",
                   fmt("peak memory vs text before the section: %s, section at end",
                       size_text(static_cast<double>(r.size)).c_str()),
                   fmt("%.0f KB", r.rss), fmt("same at %s", size_text(static_cast<double>(base->size)).c_str()),
                   fmt("%.0f KB", base->rss), ratio(r.rss, base->rss),
                   flat ? "met: does not grow with the text before the section"
                        : "missed: grows with the text before the section"});
        } else {
            t.add({"1",
                   fmt("peak memory vs text after the section: %s, section near start",
                       size_text(static_cast<double>(r.size)).c_str()),
                   fmt("%.0f KB", r.rss), fmt("same at %s", size_text(static_cast<double>(base->size)).c_str()),
                   fmt("%.0f KB", base->rss), ratio(r.rss, base->rss), "(no target: the rest of the file is rewritten)"});
        }
    }
    for (const Result& r : results) {
        if (!r.generated || r.at_end) continue;
        for (const Result& e : results) {
            // Sizes are matched in whole megabytes because the filler ends at different bytes:
            // 10000120 and 10000031 both give 10. Each file near the start thus meets its
            // counterpart at the end, if both were measured.
            if (e.generated && e.at_end && e.size / 1000000 == r.size / 1000000)
                t.add({"1", fmt("save time by position, %s: section near start vs at end", size_text(static_cast<double>(r.size)).c_str()),
                       ms(r.ours), "section at end", ms(e.ours), ratio(r.ours, e.ours), ""});
        }
    }
}

}  // namespace bench

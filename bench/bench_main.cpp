// SPDX-License-Identifier: Apache-2.0
// candlyte-bench: runs every measurement of `make bench` and prints one table.
//
// Environment: CANDLYTE_EXTRA_FIXTURES=DIR measures the saves on the real host files in
// DIR/host-ini (otherwise on the demo maker's own); CANDLYTE_BENCH_QUICK=1 for a short run while working on the harness (fewer
// repetitions, no 100 MB files); CANDLYTE_BENCH_OUT=FILE also writes the report there.
// For trying a change: CANDLYTE_BENCH_ONLY=ini, keys, terminal, cli or logon runs one part;
// CANDLYTE_BENCH_PROGRAM=FILE measures another build of candlyte-config; CANDLYTE_BENCH_PATH
// sets PATH for the programs run on a terminal.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_rows.h"
#include "tests/support/extra_fixtures.h"

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

std::string cpu_model() {
    const std::string out = bench::output_of({"lscpu"});
    const size_t at = out.find("Model name:");
    if (at == std::string::npos) return "unknown";
    size_t from = out.find_first_not_of(' ', at + 11);
    const size_t end = out.find('\n', at);
    return trimmed(out.substr(from, end - from));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::Config c;
    c.bin = CANDLYTE_BENCH_BIN;
    c.work = c.bin + "/work";
    c.program = CANDLYTE_PROGRAM;
    c.host_ini_dir = extra_host_ini_dir();
    const char* quick = std::getenv("CANDLYTE_BENCH_QUICK");
    c.quick = quick != nullptr && *quick != '\0' && *quick != '0';
    if (const char* p = std::getenv("CANDLYTE_BENCH_PROGRAM")) c.program = p;
    if (const char* p = std::getenv("CANDLYTE_BENCH_PATH")) c.path = p;
    const char* only_env = std::getenv("CANDLYTE_BENCH_ONLY");
    const std::string only = only_env != nullptr ? only_env : "";
    bench::remove_tree(c.work);
    if (!bench::make_dirs(c.work)) {
        std::fprintf(stderr, "candlyte-bench: cannot create %s\n", c.work.c_str());
        return 1;
    }

    bench::use_launcher(c.bin + "/bench-spawn", c.work);

    bench::Table t;
    const double t0 = bench::now_s();
    if (only.empty() || only == "ini") {
        std::fprintf(stderr, "candlyte-bench: 1/6 saving one setting (crudini takes the longest)\n");
        bench::ini_save_rows(c, t);
    }
    if (only.empty() || only == "keys") {
        std::fprintf(stderr, "candlyte-bench: 2/6 waiting for a key in tmux\n");
        bench::key_wait_rows(c, t);
    }
    if (only.empty() || only == "terminal") {
        std::fprintf(stderr, "candlyte-bench: 3/6 and 4/6 bytes to the terminal, start-up and memory\n");
        bench::terminal_rows(c, t);
    }
    if (only.empty() || only == "cli") {
        std::fprintf(stderr, "candlyte-bench: 5/6 --set from a script\n");
        bench::cli_set_rows(c, t);
    }
    if (only.empty() || only == "logon") {
        std::fprintf(stderr, "candlyte-bench: 6/6 the logon command of a 5.x BBS on Linux\n");
        bench::logon_rows(c, t);
    }

    std::string report = "Date: " + trimmed(bench::output_of({"date"})) + "  \n";
    report += bench::fmt("Machine: %ld processors (nproc), %s  \n", sysconf(_SC_NPROCESSORS_ONLN), cpu_model().c_str());
    report += bench::fmt("Whole run: %.0f s%s  \n", bench::now_s() - t0, c.quick ? " (quick run)" : "");
    report += "Program measured: " + c.program + "; PATH on the terminal: " + c.path + "\n\n";
    report += t.markdown();
    std::fputs(report.c_str(), stdout);
    if (const char* out = std::getenv("CANDLYTE_BENCH_OUT")) bench::write_text(out, report);
    bench::remove_tree(c.work);
    return 0;
}

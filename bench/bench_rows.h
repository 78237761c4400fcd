// SPDX-License-Identifier: Apache-2.0
// The four parts of `make bench`, each adding its lines to the one results table.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_proc.h"

namespace bench {

struct Config {
    std::string work;        // scratch directory, emptied first
    std::string bin;         // where the bench programs are built
    std::string program;     // candlyte-config
    std::string host_ini_dir;  // the real host INI files (CANDLYTE_EXTRA_FIXTURES), or "" for our own
    bool quick = false;      // CANDLYTE_BENCH_QUICK: fewer repetitions, no 100 MB files
    std::string path = "/usr/local/bin:/usr/bin:/bin";  // PATH of the programs on a terminal
};

void ini_save_rows(const Config& c, Table& t);
void cli_set_rows(const Config& c, Table& t);  // --set as a process
void logon_rows(const Config& c, Table& t);    // the logon command of a 5.x BBS on Linux

// The host files the cases are built on: the real ones when they are given, otherwise the
// demo maker's own (kOwnHost). The first one is also the start of the generated files.
inline constexpr const char* kOwnHost = "own host file";
std::vector<const char*> host_files(const Config& c);
bool host_text(const Config& c, const char* name, std::string& out);
void key_wait_rows(const Config& c, Table& t);
void terminal_rows(const Config& c, Table& t);  // bytes to the terminal, start-up and memory

// Runs of one measured program: the wall times and peak memories, or why it failed.
struct Timing {
    std::vector<double> wall;
    std::vector<double> rss;
    std::string failure;  // why it could not be measured
    double median_s() const;
};
// `reps` runs, taking the argument lists in turn; stops at the first that fails.
Timing repeat(int reps, const std::vector<std::vector<std::string>>& argvs);

// A demo BBS tree for the editor runs; returns its directory ("" on failure).
std::string demo_bbs(const Config& c);

}  // namespace bench

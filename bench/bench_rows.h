// The four parts of `make bench`, each adding its lines to the one results table.
#pragma once

#include <string>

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
void key_wait_rows(const Config& c, Table& t);
void terminal_rows(const Config& c, Table& t);  // bytes to the terminal, start-up and memory

// A demo BBS tree for the editor runs; returns its directory ("" on failure).
std::string demo_bbs(const Config& c);

}  // namespace bench

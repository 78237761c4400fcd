// SPDX-License-Identifier: Apache-2.0
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir(bool enter) : entered_(enter) {
    const char* base = std::getenv("TMPDIR");
    std::error_code ec;
    const fs::path root = base != nullptr && *base ? fs::path(base) : fs::temp_directory_path(ec);
    if (ec) throw std::runtime_error("no temporary directory");
    // A new name each try: creating the directory is what claims it.
    // The clock too: some runtimes' random_device gives every process the same numbers.
    std::random_device seed;
    std::mt19937_64 pick(seed() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int tries = 0; path_.empty(); ++tries) {
        if (tries == 100) throw std::runtime_error("cannot create a temporary directory");
        const std::string name = "candlyte-test-" + std::to_string(pick() % 100000000u);
        if (fs::create_directory(root / name, ec)) path_ = (root / name).string();
    }
    if (enter) {
        old_cwd_ = fs::current_path(ec).string();
        fs::current_path(path_, ec);
        if (ec) throw std::runtime_error("chdir failed");
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    if (entered_ && !old_cwd_.empty()) fs::current_path(old_cwd_, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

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
    for (int tries = 0; outer_.empty(); ++tries) {
        if (tries == 100) throw std::runtime_error("cannot create a temporary directory");
        const std::string name = "candlyte-test-" + std::to_string(pick() % 100000000u);
        if (fs::create_directory(root / name, ec)) outer_ = (root / name).string();
    }
    // The test works one level down, so the parent directory the program also looks in for
    // WWIV.INI is a private, empty one: never the shared temporary directory, whose contents
    // (and their number, which the fault tables count calls through) belong to others.
    // Others may pass through, as through /tmp: tests run parts of the program as another user.
    fs::permissions(outer_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec,
                    ec);
    path_ = (fs::path(outer_) / "bbs").string();
    if (!fs::create_directory(path_, ec)) throw std::runtime_error("cannot create a temporary directory");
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
    fs::remove_all(outer_, ec);
}

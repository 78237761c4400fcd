// SPDX-License-Identifier: Apache-2.0
#include "tests/support/extra_fixtures.h"

#include <cstdlib>

std::string extra_host_ini_dir() {
    const char* dir = std::getenv("CANDLYTE_EXTRA_FIXTURES");
    // An empty value counts as unset; otherwise the result would be "/host-ini", at the filesystem
    // root.
    if (dir == nullptr || *dir == '\0') return {};
    return std::string(dir) + "/host-ini";
}

std::string extra_host_ini(const std::string& name) {
    const std::string dir = extra_host_ini_dir();
    // The empty result passes through unchanged, since joining it would give "/" + name.
    return dir.empty() ? dir : dir + "/" + name;
}

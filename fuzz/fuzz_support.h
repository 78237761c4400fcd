// SPDX-License-Identifier: Apache-2.0
// Shared set-up for the fuzz targets: one scratch directory per process, entered once.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline const std::string& fuzz_scratch_dir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base != nullptr && *base ? base : "/tmp") + "/candlyte-fuzz-XXXXXX";
        if (mkdtemp(t.data()) == nullptr) std::abort();
        if (chdir(t.c_str()) != 0) std::abort();
        return t;
    }();
    return dir;
}

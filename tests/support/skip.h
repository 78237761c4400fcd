// SPDX-License-Identifier: Apache-2.0
// Tests on both systems: skipping a test where the system lacks what it needs (with the
// reason in the output), and paths written as the program shows them there.
#pragma once

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << "not on Windows: " << why
#define SKIP_UNLESS_WINDOWS(why) static_cast<void>(0)
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#define SKIP_UNLESS_WINDOWS(why) GTEST_SKIP() << "only on Windows: " << why
#endif

// A path built with '/' between its parts, with the host's own separator: the program
// joins and shows paths with '\' on Windows.
inline std::string shown_path(std::string path) {
#ifdef _WIN32
    for (char& c : path)
        if (c == '/') c = '\\';
#endif
    return path;
}

#ifdef _WIN32
constexpr bool kOnWindows = true;
#else
constexpr bool kOnWindows = false;
#endif

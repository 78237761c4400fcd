// SPDX-License-Identifier: Apache-2.0
// Shared pieces of the section store's tests: the settings' default lines, fixtures, file
// helpers and a frozen clock.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "inifile/ini_file.h"
#include "platform/clock.h"
#include "platform/os.h"
#include "tests/support/extra_fixtures.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/host_ini.h"

namespace ini_test {

// The settings section's default lines, written out here on their own.
inline const char* const kDefaults[] = {
    "ASCII_PATH          =$",
    "ANSI_PATH           =$",
    "TODAY_PATH          =",
    "TODAY_OPTS          =",
    "CLEAR_SCREEN        =Yes",
    "PAUSE_SCREEN        =Yes",
    "ALLOW_ABORT         =Yes",
    "SHOW_ONLY_ONCE      =No",
    "SAVE_BLANK_LISTS    =No",
    "SHOW_BLANK_LISTS    =No",
    "ADD_USER_NUMBERS    =No",
    "HEADER_STYLE        =1",
    "LIST_COLORS         =3,2,5,7,1,2,1",
    nullptr,
};
constexpr int kDefaultCount = 13;

// The default lines as a block of file text with the given line end.
inline std::string default_block(const std::string& eol) {
    std::string s;
    for (int i = 0; i < kDefaultCount; ++i) s += std::string(kDefaults[i]) + eol;
    return s;
}

inline std::string slurp(const std::string& path) {
    std::string s;
    read_file(path, s);
    return s;
}

// Host INI files as LF text. kOwnHost is the demo maker's own file and is always there; any
// other name is a real host file, given only through CANDLYTE_EXTRA_FIXTURES: a test that
// needs one starts with `if (!have_fixture(name)) GTEST_SKIP() << kNoExtraFixtures;`.
inline constexpr const char* kOwnHost = "own";

inline bool have_fixture(const std::string& name) { return name == kOwnHost || !extra_host_ini(name).empty(); }

inline std::string fixture(const std::string& name) {
    if (name == kOwnHost) return host_ini_text();
    const std::string path = extra_host_ini(name);
    std::string s;
    if (path.empty() || !read_file(path, s)) ADD_FAILURE() << "cannot read the host file " << name << " (" << path << ")";
    return s;
}

// A host file's name as part of a test's name: "wwiv-5x.ini" gives "wwiv_5x_ini".
inline std::string name_part(std::string name) {
    for (char& c : name)
        if (c == '-' || c == '.') c = '_';
    return name;
}

inline bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// LF text written the way the given line end asks.
inline std::string with_eol(const std::string& lf_text, const std::string& eol) {
    return eol == "\n" ? lf_text : to_crlf(lf_text);
}

// Makes the next close() rewrite the section although nothing changed: a change taken back
// leaves the object dirty. The section must hold a key line.
inline void touch(IniFile& ini) {
    int k = 0;
    while (k < ini.entry_count() && ini.entry(k).find('=') == std::string_view::npos) ++k;
    ASSERT_LT(k, ini.entry_count()) << "no key line to change";
    const std::string line(ini.entry(k));
    ini.set(line + "x");
    ini.set(line);
    ASSERT_TRUE(ini.dirty());
}

// Freezes platform::now() and never sleeps; restores the real clock and OS table after.
class FrozenClock {
public:
    explicit FrozenClock(std::time_t t = 741484800) {
        when = t;
        platform::clock().now = [] { return when; };
        platform::clock().delay_ms = [](unsigned) {};
    }
    ~FrozenClock() {
        platform::reset_clock();
        platform::reset_os();
    }
    static inline std::time_t when = 0;
};

// Base fixture: a temporary directory entered for the test, with the clock frozen.
class IniTest : public ::testing::Test {
protected:
    FrozenClock clock_;
    TempDir dir_;
};

}  // namespace ini_test

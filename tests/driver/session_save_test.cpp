// SPDX-License-Identifier: Apache-2.0
// How often a save touches WWIV.INI: one open of the file per save in the editor and per
// --set, counted at the system-call seam.
#include <fcntl.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "driver/commands.h"
#include "driver/session.h"
#include "driver/settings_stage.h"
#include "dosenv/shared_file.h"
#include "platform/console.h"
#include "platform/os.h"
#include "tests/driver/settings_support.h"

namespace {

int ini_opens = 0;

// An open of the settings file itself (not of the file written beside it, nor the journal).
bool is_the_ini(const char* path) {
    const char* base = std::strrchr(path, '/');
    base = base != nullptr ? base + 1 : path;
    return strcasecmp(base, "wwiv.ini") == 0;
}

void count_opens() {
    ini_opens = 0;
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if (is_the_ini(path)) ++ini_opens;
        return platform::real_os().open(path, flags, mode);
    };
}

class SessionSave : public BbsTest {};

TEST_P(SessionSave, OneOpenPerSaveAndTheSavedTextIsTheNewState) {
    HostConfig config;
    {
        const platform::FileHandle fd = open_shared("CONFIG.DAT", O_RDONLY | kOpenBinary, kDataFileBudget);
        ASSERT_TRUE(fd);
        load_host_config(fd, config);
    }
    SettingsSession session;
    std::string out;
    platform::set_console_capture(&out);
    ASSERT_TRUE(run_settings_stage(session, config));
    for (const int style : {4, 7}) {
        SCOPED_TRACE(style);
        session.working().header_style = style;
        count_opens();
        ASSERT_TRUE(session.save());
        platform::reset_os();
        EXPECT_EQ(ini_opens, 1);
        // What the section holds now is what the session holds: nothing is pending.
        EXPECT_FALSE(session.section().dirty());
        EXPECT_EQ(session.stored("HEADER_STYLE"), std::to_string(style));
        const std::vector<std::string> lines = section_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "HEADER_STYLE        =" + std::to_string(style)), lines.end());
    }
    count_opens();
    EXPECT_TRUE(session.finish());  // nothing left to write
    platform::reset_os();
    EXPECT_EQ(ini_opens, 0);
    platform::set_console_capture(nullptr);
}

// The first --set finds no section: the open appends it, and the save goes on with the file
// that took the name.
TEST_P(SessionSave, SetOpensTheFileOnce) {
    for (const char* style : {"5", "9"}) {
        SCOPED_TRACE(style);
        std::string out;
        platform::set_console_capture(&out);
        count_opens();
        const int code = run_set({{"HEADER_STYLE", style}});
        platform::reset_os();
        platform::set_console_capture(nullptr);
        EXPECT_EQ(code, 0) << out;
        EXPECT_EQ(ini_opens, 1);
        const std::vector<std::string> lines = section_lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("HEADER_STYLE        =") + style), lines.end());
    }
}

// Lines ended by CR alone: the run and --check say so in one line, and nothing is written.
TEST_P(SessionSave, CrOnlyFileIsRefusedInOneLine) {
    std::string cr = read(ini_file());
    for (size_t i = 0; (i = cr.find('\n', i)) != std::string::npos;) {
        if (i > 0 && cr[i - 1] == '\r')
            cr.erase(i, 1);
        else
            cr[i] = '\r';
    }
    ASSERT_TRUE(write_file(ini_file(), cr));
    const StageRun run = run_program();
    EXPECT_EQ(run.code, 1);
    EXPECT_FALSE(run.editor_called);
    EXPECT_NE(run.out.find("WWIV.INI cannot be used: its lines end in CR alone, so DOS programs and the BBS read it "
                           "as one line; nothing was written ("),
              std::string::npos)
        << run.out;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;  // one line after an empty one
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(run_check("C:\\BBS\\CANDLYTE.EXE"), 1);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("FAIL WWIV.INI: WWIV.INI cannot be used: its lines end in CR alone"), std::string::npos) << out;
    EXPECT_EQ(read(ini_file()), cr);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, SessionSave, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

}  // namespace

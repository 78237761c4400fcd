#include "driver/install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "dosenv/shared_file.h"
#include "driver/session.h"
#include "driver/settings.h"
#include "platform/console.h"
#include "platform/os.h"
#include "platform/self_path.h"
#include "tests/driver/settings_support.h"

namespace {

const char* const kHeading = "\nCandlyte v1.22 Logon Event Installation\n\n";
const char* const kAlready = "\nCandlyte v1.22 has already been installed.\n";

std::string asked(const std::string& event, const char* answer) {
    return "Current logon event: " + event + "\n\nChange it? " + answer;
}

using InstallTest = BbsTest;

TEST_P(InstallTest, Outcomes) {
    const std::string dir35 = "C:\\BBS\\" + std::string(28, 'D');
    const std::string dir36 = dir35 + "E";
    ASSERT_EQ(dir35.size(), 35u);
    const std::string event50(50, 'Z');
    const struct {
        const char* name;
        std::string event;
        std::string program;
        std::string keys;
        std::string out;
        std::string installed;  // the new event; "" when CONFIG.DAT must stay as it was
        bool editor;
    } cases[] = {
        {"no event yet", "", "C:\\BBS\\CANDLYTE.EXE", "", std::string(kHeading) + "Finished!\n", "C:\\BBS\\CANDLYTE.EXE L", false},
        {"installed, letter case aside", "c:\\bbs\\Candlyte.exe l", "C:\\BBS\\CANDLYTE.EXE", "", kAlready, "", false},
        {"another event, Y", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "Y",
         kHeading + asked("DOOR.BAT", "Yes\n\n") + "Finished!\n", "C:\\BBS\\CANDLYTE.EXE L", false},
        {"another event, y", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "y",
         kHeading + asked("DOOR.BAT", "Yes\n\n") + "Finished!\n", "C:\\BBS\\CANDLYTE.EXE L", false},
        {"another event, n", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "n", kHeading + asked("DOOR.BAT", "No\n"), "", true},
        {"another event, Enter", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "\r", kHeading + asked("DOOR.BAT", "No\n"), "", true},
        {"another event, end of input", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "", kHeading + asked("DOOR.BAT", "No\n"), "", true},
        {"an event of 50 characters is shown whole", event50, "C:\\BBS\\CANDLYTE.EXE", "N",
         kHeading + asked(event50, "No\n"), "", true},
        {"directory of 35 characters: 50-character command", "", dir35 + "\\CANDLYTE.EXE", "",
         std::string(kHeading) + "Finished!\n", dir35 + "\\CANDLYTE.EXE L", false},
        {"directory of 36 characters: nothing installed", "", dir36 + "\\CANDLYTE.EXE", "", kHeading, "", false},
        {"directory of 36 characters over another event", "DOOR.BAT", dir36 + "\\CANDLYTE.EXE", "Y",
         kHeading + asked("DOOR.BAT", "Yes\n\n"), "", false},
        {"program in a root directory", "", "C:\\CANDLYTE.EXE", "", std::string(kHeading) + "Finished!\n",
         "C:\\CANDLYTE.EXE L", false},
        {"program path without a backslash", "", "candlyte-config", "", std::string(kHeading) + "Finished!\n",
         "\\CANDLYTE.EXE L", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(ini_file(), host_ini_));
        // The field's bytes after the terminator hold old text that must survive.
        patch_config(HostConfig::logon_event_offset,
                     c.event + std::string(1, '\0') + std::string(HostConfig::logon_event_width - 1 - c.event.size(), 'T'));
        const std::string before = read(config_file());
        RunOptions o;
        o.args = {"candlyte-config", "/install"};
        o.program_path = c.program;
        o.keys = c.keys;
        const StageRun r = run_program(o);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.editor_called, c.editor);
        std::string expected = before;
        if (!c.installed.empty()) expected.replace(HostConfig::logon_event_offset, c.installed.size() + 1, c.installed + '\0');
        EXPECT_EQ(read(config_file()), expected);
        // Every end closes the section, which writes the "$" substitution back.
        ASSERT_FALSE(section_lines().empty());
        EXPECT_EQ(section_lines()[0], "ASCII_PATH          =" + gfiles_path());
    }
}

TEST_P(InstallTest, WithoutTheArgumentNothingIsAsked) {
    const std::string before = read(config_file());
    const StageRun r = run_program();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.editor_called);
    EXPECT_EQ(read(config_file()), before);
}

TEST_P(InstallTest, FailedWriteOfConfigIsNotReportedAsFinished) {
    const std::string before = read(config_file());
    HostConfig config;
    int fd = open_shared("CONFIG.DAT", O_RDONLY | kOpenBinary);  // writes fail on it
    ASSERT_GE(fd, 0);
    load_host_config(fd, config);
    SettingsSession session;
    session.ini.open("WWIV.INI", "Candlyte", default_settings_lines);
    std::string out;
    platform::set_console_capture(&out);
    const std::optional<int> code = install_logon_event("C:\\BBS\\CANDLYTE.EXE", config, fd, session);
    EXPECT_TRUE(end_session(session));
    platform::set_console_capture(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(out, std::string(kHeading) + "\nCould not write CONFIG.DAT: the logon event was not installed.\n");
    EXPECT_EQ(read(config_file()), before);
}

TEST_P(InstallTest, FailedSaveOfTheSectionEndsWithCodeOne) {
    for (const bool installed_before : {false, true}) {
        SCOPED_TRACE(installed_before ? "already installed" : "installing");
        patch_config(HostConfig::logon_event_offset,
                     (installed_before ? "C:\\BBS\\CANDLYTE.EXE L" : "") + std::string(1, '\0'));
        ASSERT_TRUE(write_file(ini_file(), host_ini_));
        HostConfig config;
        int fd = open_shared("CONFIG.DAT", O_RDWR | kOpenBinary);
        ASSERT_GE(fd, 0);
        load_host_config(fd, config);
        SettingsSession session;
        IniFile& ini = session.ini;
        ini.open("WWIV.INI", "Candlyte", default_settings_lines);
        ini.set("HEADER_STYLE        =4");  // a change the close must write
        const std::string ini_before = read(ini_file());
        platform::os().open = [](const char* path, int flags, mode_t mode) {
            if (strcasestr(path, "wwiv.ini") != nullptr) {
                errno = EACCES;
                return -1;
            }
            return platform::real_os().open(path, flags, mode);
        };
        std::string out;
        platform::set_console_capture(&out);
        const std::optional<int> code = install_logon_event("C:\\BBS\\CANDLYTE.EXE", config, fd, session);
        // The run ends here: the session is ended as run_startup ends it.
        const bool saved = end_session(session);
        platform::set_console_capture(nullptr);
        platform::reset_os();
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(saved);  // so the exit code is 1
        EXPECT_EQ(fd, -1);
        const std::string saved_line = "\nCould not write " + ini.path() + ": the settings were not saved.\n";
        EXPECT_EQ(out, installed_before ? kAlready + saved_line : kHeading + std::string("Finished!\n") + saved_line);
        EXPECT_EQ(read(ini_file()), ini_before);
        EXPECT_EQ(read(config_file()).substr(HostConfig::logon_event_offset, 22),
                  std::string("C:\\BBS\\CANDLYTE.EXE L") + '\0');
    }
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, InstallTest, ::testing::Values(DemoFlavour::dos, DemoFlavour::native),
                         flavour_name);

TEST(ProgramDirectory, UpToTheLastBackslash) {
    const struct {
        const char* path;
        const char* dir;
    } cases[] = {
        {"C:\\BBS\\CANDLYTE.EXE", "C:\\BBS"}, {"C:\\CANDLYTE.EXE", "C:"}, {"CANDLYTE.EXE", ""},
        {"/srv/bbs/candlyte-config", ""},     {"C:\\A\\B\\", "C:\\A\\B"},  {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(program_directory(c.path), c.dir) << c.path;
}

TEST(OwnProgramPath, ThisExecutableInDosFormUnderADriveMapping) {
    char real[PATH_MAX];
    ASSERT_NE(realpath(CANDLYTE_BINARY_DIR "/test_driver", real), nullptr);
    const std::string exe = real;
    EXPECT_EQ(platform::executable_path(), exe);

    const char* old = std::getenv("CANDLYTE_DRIVE_C");
    const std::string saved = old != nullptr ? old : "";
    unsetenv("CANDLYTE_DRIVE_C");
    EXPECT_EQ(own_program_path("ignored"), exe);
    // Without a mapping the host path has no backslash: the command starts at the backslash.
    EXPECT_EQ(program_directory(own_program_path("ignored")), "");

    const size_t last = exe.rfind('/');
    const size_t before_last = exe.rfind('/', last - 1);
    ASSERT_NE(before_last, std::string::npos);
    setenv("CANDLYTE_DRIVE_C", exe.substr(0, before_last).c_str(), 1);
    const std::string dos = "C:\\" + exe.substr(before_last + 1, last - before_last - 1) + "\\test_driver";
    EXPECT_EQ(own_program_path("ignored"), dos);
    EXPECT_EQ(program_directory(dos), dos.substr(0, dos.rfind('\\')));
    if (old != nullptr)
        setenv("CANDLYTE_DRIVE_C", saved.c_str(), 1);
    else
        unsetenv("CANDLYTE_DRIVE_C");
}

}  // namespace

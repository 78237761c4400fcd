// SPDX-License-Identifier: Apache-2.0
#include "driver/install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "dosenv/shared_file.h"
#include "driver/session.h"
#include "driver/settings_stage.h"
#include "driver/settings.h"
#include "platform/console.h"
#include "platform/dos_path.h"
#include "platform/os.h"
#include "platform/self_path.h"
#include "tests/driver/settings_support.h"
#include "tests/support/env_var.h"
#include "tests/support/skip.h"

namespace {

const char* const kHeading = "\nCandlyte v1.22 Logon Event Installation\n\n";
const char* const kAlready = "\nCandlyte v1.22 has already been installed.\n";

std::string asked(const std::string& event, const char* answer) {
    return "Current logon event: " + event + "\n\nChange it? " + answer;
}
// What a declined question leaves every node running, said before the editor starts.
std::string declined(const std::string& event) {
    return "\nThe lister is not the logon event of every node: they run " + event + ".\n";
}

// The tree is drive C's root (C:\ is the BBS directory); C:\BBS, beside it, holds a lister
// beside a configuration program of that name.
class InstallTest : public BbsTest {
protected:
    void SetUp() override {
        BbsTest::SetUp();
        drive_ = std::make_unique<EnvVar>("CANDLYTE_DRIVE_C", dir_.path().c_str());
        ASSERT_EQ(mkdir("BBS", 0777), 0);
        ASSERT_TRUE(write_file("BBS/CANDLYTE.EXE", "MZ"));
    }
    void TearDown() override {
        drive_.reset();
        platform::clear_inferred_mapping();
        BbsTest::TearDown();
    }
    void set_event(const std::string& event) {
        // The field's bytes after the terminator hold old text that must survive.
        patch_config(HostConfig::logon_event_offset,
                     event + std::string(1, '\0') + std::string(HostConfig::logon_event_width - 1 - event.size(), 'T'));
    }
    std::string with_event(const std::string& config, const std::string& event) const {
        std::string s = config;
        s.replace(HostConfig::logon_event_offset, event.size() + 1, event + '\0');
        return s;
    }
    StageRun install(const std::string& program, const std::string& keys = "", bool yes = false) {
        RunOptions o;
        o.install = true;
        o.program_path = program;
        o.keys = keys;
        o.assume_yes = yes;
        return run_program(o);
    }
    std::unique_ptr<EnvVar> drive_;
};

// Every outcome of the CONFIG.DAT dialogue: what is printed, the exit code, whether the
// editor then starts, and the event that ends up in CONFIG.DAT.
TEST_P(InstallTest, Outcomes) {
    // DOS names of 8 characters, nested, make the long directories.
    const std::string eight(8, 'D');
    const std::string dir35 = "C:\\BBS\\" + eight + "\\" + eight + "\\" + eight + "\\D";
    const std::string dir36 = dir35 + "E";
    ASSERT_EQ(dir35.size(), 35u);
    for (const std::string& part : {"BBS/" + eight, "BBS/" + eight + "/" + eight, "BBS/" + eight + "/" + eight + "/" + eight})
        ASSERT_EQ(mkdir(part.c_str(), 0777), 0);
    for (const std::string& d : {dir35, dir36}) {
        std::string host = "BBS/" + d.substr(7);
        for (char& ch : host)
            if (ch == '\\') ch = '/';
        ASSERT_EQ(mkdir(host.c_str(), 0777), 0);
        ASSERT_TRUE(write_file(host + "/CANDLYTE.EXE", "MZ"));
    }
    ASSERT_TRUE(write_file("candlyte.exe", "MZ"));  // in the BBS directory too, in small letters
    const std::string event50(50, 'Z');
    const std::string too_long = "The logon command " + dir36 +
                                 "\\CANDLYTE.EXE L is 51 characters long; CONFIG.DAT holds at most 50. Put "
                                 "CANDLYTE.EXE in a directory whose DOS path is at most 35 characters long. Nothing "
                                 "was installed.\n";
    const struct {
        const char* name;
        std::string event;
        std::string program;
        std::string keys;
        std::string out;
        int code;
        std::string installed;  // the new event; "" when CONFIG.DAT must stay as it was
        bool editor;
    } cases[] = {
        {"no event yet", "", "C:\\BBS\\CANDLYTE.EXE", "", std::string(kHeading) + "Finished!\n", 0,
         "C:\\BBS\\CANDLYTE.EXE L", false},
        {"installed, letter case aside", "c:\\bbs\\Candlyte.exe l", "C:\\BBS\\CANDLYTE.EXE", "", kAlready, 0, "", false},
        {"another event, Y", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "Y",
         kHeading + asked("DOOR.BAT", "Yes\n\n") + "Finished!\n", 0, "C:\\BBS\\CANDLYTE.EXE L", false},
        {"another event, y", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "y",
         kHeading + asked("DOOR.BAT", "Yes\n\n") + "Finished!\n", 0, "C:\\BBS\\CANDLYTE.EXE L", false},
        {"another event, n", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "n", kHeading + asked("DOOR.BAT", "No\n") + declined("DOOR.BAT"), 0, "",
         true},
        {"another event, Enter", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "\r", kHeading + asked("DOOR.BAT", "No\n") + declined("DOOR.BAT"), 0,
         "", true},
        {"another event, end of input", "DOOR.BAT", "C:\\BBS\\CANDLYTE.EXE", "", kHeading + asked("DOOR.BAT", "No\n") + declined("DOOR.BAT"),
         0, "", true},
        {"an event of 50 characters is shown whole", event50, "C:\\BBS\\CANDLYTE.EXE", "N",
         kHeading + asked(event50, "No\n") + declined(event50), 0, "", true},
        {"directory of 35 characters: 50-character command", "", dir35 + "\\CANDLYTE.EXE", "",
         std::string(kHeading) + "Finished!\n", 0, dir35 + "\\CANDLYTE.EXE L", false},
        // Refused before anything is asked, and said so.
        {"directory of 36 characters", "", dir36 + "\\CANDLYTE.EXE", "", kHeading + too_long, 1, "", false},
        {"directory of 36 characters over another event", "DOOR.BAT", dir36 + "\\CANDLYTE.EXE", "Y",
         kHeading + too_long, 1, "", false},
        // The program has no lister beside it (or no DOS form): the BBS directory's is taken.
        {"program in a root directory without a lister", "", "C:\\CANDLYTE-CONFIG", "",
         std::string(kHeading) + "Finished!\n", 0, "C:\\CANDLYTE.EXE L", false},
        {"program installed elsewhere", "", "/usr/bin/candlyte-config", "", std::string(kHeading) + "Finished!\n", 0,
         "C:\\CANDLYTE.EXE L", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file(ini_file(), host_ini_));
        set_event(c.event);
        const std::string before = read(config_file());
        const StageRun r = install(c.program, c.keys);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.editor_called, c.editor);
        EXPECT_TRUE(read(config_file()) == (c.installed.empty() ? before : with_event(before, c.installed)))
            << read(config_file()).substr(HostConfig::logon_event_offset, 51);
        // A refusal writes nothing, not even the settings section.
        if (c.code == 1) {
            EXPECT_EQ(read(ini_file()), host_ini_);
            continue;
        }
        // Every other end closes the section, which writes the directories "$" stood for back.
        ASSERT_FALSE(section_lines().empty());
        EXPECT_EQ(section_lines()[0], "ASCII_PATH          =" + gfiles_path());
        EXPECT_EQ(section_lines()[1], "ANSI_PATH           =" + gfiles_path());
    }
}

// Where no lister is, or its directory has no DOS path the BBS could run it from, nothing is
// written and the exit code says so; the message says where it looked, or the exact setting.
TEST_P(InstallTest, RefusalsNameWhatIsMissing) {
    SKIP_ON_WINDOWS("its refusals are of directories without a DOS path, which Windows does not have");
    ASSERT_EQ(unlink("BBS/CANDLYTE.EXE"), 0);
    const std::string before = read(config_file());
    StageRun r = install("C:\\BBS\\CANDLYTE-CONFIG");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string(kHeading) + "\nCANDLYTE.EXE was found neither beside this program (C:\\BBS) nor in the "
                                             "current directory (C:\\). Nothing was installed.\n");
    EXPECT_FALSE(r.editor_called);

    // Relative directory texts and no mapping: no DOS form for the BBS directory.
    drive_.reset();
    drive_ = std::make_unique<EnvVar>("CANDLYTE_DRIVE_C", nullptr);
    ASSERT_TRUE(write_file("CANDLYTE.EXE", "MZ"));
    const std::string here = platform::current_dir_dos();
    r = install("/usr/bin/candlyte-config");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, std::string(kHeading) + "\nThis directory (" + here +
                         ") has no DOS path for the BBS to run CANDLYTE.EXE from. Map the drive it lies on, for example "
                         "CANDLYTE_DRIVE_C=" + here + " (it is then C:\\). Nothing was installed.\n");
    EXPECT_TRUE(read(config_file()) == before);
}

// Absolute directory texts tell where this tree is when no mapping does: said once, and
// the command gets the DOS form they give. Texts whose directories are not here tell nothing.
TEST_P(InstallTest, TheDosFormInferredFromConfigDat) {
    SKIP_ON_WINDOWS("every directory there has a DOS path of its own");
    drive_.reset();
    drive_ = std::make_unique<EnvVar>("CANDLYTE_DRIVE_C", nullptr);
    ASSERT_TRUE(write_file("CANDLYTE.EXE", "MZ"));
    const std::string here = platform::current_dir_dos();
    const std::string before = read(config_file());
    patch_config(HostConfig::gfiles_dir_offset, std::string("C:\\WWIV\\GFILES\\") + '\0');
    patch_config(HostConfig::data_dir_offset, std::string("C:\\WWIV\\DATA\\") + '\0');
    const std::string patched = read(config_file());
    StageRun r = install("/usr/bin/candlyte-config");
    EXPECT_EQ(r.out, "\nTaking this directory (" + here +
                         ") for C:\\WWIV, since CONFIG.DAT's GFILES directory C:\\WWIV\\GFILES\\ is found in it; set "
                         "CANDLYTE_DRIVE_C to map the drive instead.\n" +
                         kHeading + "Finished!\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(read(config_file()) == with_event(patched, "C:\\WWIV\\CANDLYTE.EXE L"))
        << read(config_file()).substr(HostConfig::logon_event_offset, 30);
    platform::clear_inferred_mapping();

    // The sysop record is read through the absolute data directory as well.
    r = run_program();
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.editor_called);
    platform::clear_inferred_mapping();

    // Directories that are not here: no inference, so no DOS form.
    patch_config(HostConfig::gfiles_dir_offset, std::string("C:\\ELSEWHERE\\FILES\\") + '\0');
    patch_config(HostConfig::data_dir_offset, std::string("C:\\ELSEWHERE\\USERS\\") + '\0');
    const std::string unmatched = read(config_file());
    r = install("/usr/bin/candlyte-config");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("has no DOS path"), std::string::npos) << r.out;
    EXPECT_TRUE(read(config_file()) == unmatched);
    (void)before;
}

// The BBS runs WWIV.INI's LOGON_CMD instead of CONFIG.DAT's event (from 4.24 on): it is
// shown and, on Y, rewritten in place; every other byte of the file, line ends included,
// stays. A BBS that reads only WWIV.INI (5.x) gets the key there, CONFIG.DAT untouched.
TEST_P(InstallTest, TheEventTheBbsReallyRuns) {
    const std::string wwiv_lf =
        "; host\n[WWIV]\nBBSNAME        = Test\nLOGON_CMD      = DOOR.BAT            ; logon event\n"
        "LOGOFF_CMD     = BYE.BAT\n; end of [WWIV]\n\n[CTYPES]\nA=1\n";
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol.size() == 1 ? "LF" : "CR LF");
        auto text = [&eol](std::string lf) {
            if (eol == "\n") return lf;
            std::string out;
            for (char ch : lf) out += ch == '\n' ? eol : std::string(1, ch);
            return out;
        };
        const std::string wwiv = text(wwiv_lf);
        // Only the value changes; the blanks before the comment stay as they were.
        std::string rewritten = wwiv;
        rewritten.replace(rewritten.find("DOOR.BAT"), 8, "C:\\BBS\\CANDLYTE.EXE L");
        const std::string override_text =
            "\n" + shown_ini_file() +
            " sets LOGON_CMD to DOOR.BAT, which the BBS runs at logon instead of CONFIG.DAT's logon event.\n\n";

        for (const char* keys : {"y", "n"}) {
            SCOPED_TRACE(keys);
            set_event("");
            ASSERT_TRUE(write_file(ini_file(), wwiv));
            const StageRun r = install("C:\\BBS\\CANDLYTE.EXE", keys);
            EXPECT_EQ(r.code, 0);
            // No node runs CONFIG.DAT's event, so it is not asked about. Declined: the editor.
            const std::string answer =
                keys[0] == 'y' ? "Change it? Yes\n\nFinished!\n"
                               : "Change it? No\n\nThe lister is not the logon event of every node: they run DOOR.BAT.\n";
            EXPECT_EQ(r.out, std::string(kHeading) + override_text + answer);
            EXPECT_EQ(r.editor_called, keys[0] == 'n');
            const std::string after = read(ini_file());
            const std::string ini_part = after.substr(0, after.find("[CTYPES]") + 8);
            EXPECT_EQ(ini_part, (keys[0] == 'y' ? rewritten : wwiv).substr(0, ini_part.size()));
        }

        // Only wwiv.ini counts: a config.json beside CONFIG.DAT. The key is added after the
        // section's last key line, and CONFIG.DAT stays as it was.
        ASSERT_TRUE(write_file("config.json", "{}"));
        std::string without = wwiv;
        const size_t at = without.find("LOGON_CMD");
        without.erase(at, without.find('\n', at) + 1 - at);
        if (dos()) {
            ASSERT_EQ(unlink(ini_file().c_str()), 0);
        }
        ASSERT_TRUE(write_file("wwiv.ini", without));
        set_event("");
        const std::string config_before = read(config_file());
        StageRun r = install("C:\\BBS\\CANDLYTE.EXE", "", /*yes=*/true);
        EXPECT_EQ(r.code, 0);
        const Native5 n = native5();
        EXPECT_EQ(r.out, std::string(kHeading) +
                             "This BBS does not read CONFIG.DAT's logon event: it runs LOGON_CMD of the [WWIV] section "
                             "in wwiv.ini.\n\n" + n.intro + "Finished!\n" + n.pause);
        EXPECT_TRUE(read(config_file()) == config_before);
        std::string added = without;
        const size_t after_logoff = added.find(eol, added.find("LOGOFF_CMD")) + eol.size();
        added.insert(after_logoff, "LOGON_CMD              = " + n.command + eol +
                                       (n.spawn_line.empty() ? "" : n.spawn_line + eol));
        const std::string after = read("wwiv.ini");
        EXPECT_EQ(after.substr(0, after.find("[CTYPES]") + 8), added.substr(0, added.find("[CTYPES]") + 8));
        // Run again: already there.
        r = install("C:\\BBS\\CANDLYTE.EXE");
        EXPECT_EQ(r.out, kAlready + n.pause);
        EXPECT_EQ(r.code, 0);
        ASSERT_EQ(unlink("config.json"), 0);
        if (dos()) {
            ASSERT_EQ(rename("wwiv.ini", ini_file().c_str()), 0);
        }
    }
}

// A CONFIG.DAT longer than the 5660-byte image is a BBS that reads only WWIV.INI; a LOGON_CMD
// that cannot be written is said so, and the exit code is 1.
TEST_P(InstallTest, ALongerConfigDatAndAFailedWriteOfWwivIni) {
    if (dos()) {
        ASSERT_EQ(unlink(ini_file().c_str()), 0);
    }
    ASSERT_TRUE(write_file("wwiv.ini", "[WWIV]\r\nLOGON_CMD = DOOR.BAT\r\n"));
    std::string config = read(config_file());
    config.append(1000, '\0');
    ASSERT_TRUE(write_file(config_file(), config));
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if (strcasestr(path, "wwiv.ini") != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
            errno = EACCES;
            return -1;
        }
        return platform::real_os().open(path, flags, mode);
    };
    const StageRun r = install("C:\\BBS\\CANDLYTE.EXE", "y");
    platform::reset_os();
    EXPECT_EQ(r.code, 1);
    // The settings section is saved first, and it cannot be: nothing is written after it.
    EXPECT_NE(r.out.find("Current logon event: DOOR.BAT\n\nSet it in wwiv.ini? Yes\n\n"
                         "\nThe settings section could not be saved first. Nothing was installed.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Finished!"), std::string::npos);
    EXPECT_TRUE(read(config_file()) == config);
    EXPECT_EQ(read("wwiv.ini"), "[WWIV]\r\nLOGON_CMD = DOOR.BAT\r\n");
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
    platform::FileHandle fd = open_shared("CONFIG.DAT", O_RDONLY | kOpenBinary, kDataFileBudget);  // writes fail on it
    ASSERT_TRUE(fd);
    load_host_config(fd, config);
    SettingsSession session;
    SettingFaults faults;
    ASSERT_TRUE(run_settings_stage(session, config, SettingsAccess::edit, faults));
    std::string out;
    platform::set_console_capture(&out);
    const InstallRun run = plan_install("C:\\BBS\\CANDLYTE.EXE", config, probe_host_tree(), {});
    const std::optional<int> code = install_logon_event(run, config, fd, session);
    EXPECT_TRUE(end_session(session));
    platform::set_console_capture(nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(fd.get(), -1);
    EXPECT_EQ(out, std::string(kHeading) +
                       "\nCould not write CONFIG.DAT: the logon event was not installed.\n"
                       "\nThe lister is not the logon event of every node: they run nothing.\n");
    EXPECT_EQ(read(config_file()), before);
}

TEST_P(InstallTest, FailedSaveOfTheSectionEndsWithCodeOne) {
    for (const bool installed_before : {false, true}) {
        SCOPED_TRACE(installed_before ? "already installed" : "installing");
        patch_config(HostConfig::logon_event_offset,
                     (installed_before ? "C:\\BBS\\CANDLYTE.EXE L" : "") + std::string(1, '\0'));
        ASSERT_TRUE(write_file(ini_file(), host_ini_));
        HostConfig config;
        platform::FileHandle fd = open_shared("CONFIG.DAT", O_RDWR | kOpenBinary, kDataFileBudget);
        ASSERT_TRUE(fd);
        load_host_config(fd, config);
        SettingsSession session;
        SettingFaults faults;
        ASSERT_TRUE(run_settings_stage(session, config, SettingsAccess::edit, faults));
        session.working().header_style = 4;  // a change the close must write
        session.store();
        const IniFile& ini = session.section();
        const std::string ini_before = read(ini_file());
        platform::os().open = [](const char* path, int flags, mode_t mode) {
            if (strcasestr(path, "wwiv.ini") != nullptr && (flags & O_ACCMODE) != O_RDONLY) {
                errno = EACCES;
                return -1;
            }
            return platform::real_os().open(path, flags, mode);
        };
        std::string out;
        platform::set_console_capture(&out);
        const InstallRun run = plan_install("C:\\BBS\\CANDLYTE.EXE", config, probe_host_tree(), {});
        const std::optional<int> code = install_logon_event(run, config, fd, session);
        // The run ends here: the session is ended as run_startup ends it.
        const bool saved = end_session(session);
        platform::set_console_capture(nullptr);
        platform::reset_os();
        // Already installed, the run ends there and the save at its end fails; installing,
        // the section is saved first, and without it nothing is installed.
        EXPECT_EQ(code, installed_before ? 0 : 1);
        EXPECT_FALSE(saved);  // so the exit code is 1
        EXPECT_EQ(fd.get(), -1);
        const std::string saved_line = "\nCould not write " + ini.path() + ": permission denied; the settings were not saved.\n";
        EXPECT_EQ(out, installed_before ? kAlready + saved_line
                                        : kHeading + std::string("\nThe settings section could not be saved first. "
                                                                 "Nothing was installed.\n") +
                                              saved_line);
        EXPECT_EQ(read(ini_file()), ini_before);
        EXPECT_EQ(read(config_file()).substr(HostConfig::logon_event_offset, 22),
                  installed_before ? std::string("C:\\BBS\\CANDLYTE.EXE L") + '\0' : std::string(22, '\0'));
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
    SKIP_ON_WINDOWS("the mapping of a Linux path; Windows paths are DOS paths already");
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

// SPDX-License-Identifier: Apache-2.0
#include "platform/dos_path.h"
#include "platform/host_names.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "tests/support/env_var.h"
#include "tests/support/temp_dir.h"
#include "tools/lib/demo_bbs.h"
#include "tests/support/skip.h"

namespace {

bool is_file(const std::string& p) {
    // stat() fails on an empty path, so a name that host_path could not map counts as not found,
    // as does a directory.
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TEST(DosPath, FindsNamesWithoutRegardToCaseOnBothFlavours) {
    for (DemoFlavour flavour : {DemoFlavour::dos, DemoFlavour::native}) {
        TempDir dir;
        DemoOptions o;
        o.flavour = flavour;
        ASSERT_EQ(make_demo_bbs(dir.path(), o), "");
        for (const char* name : {"CONFIG.DAT", "config.dat", "Config.Dat", "DATA\\USER.LST", "data/user.lst",
                                 "Data\\User.Lst", "WWIV.INI"}) {
            // The result is tested by opening the way to a real file and not by its spelling, so
            // the check holds whichever letter case the flavour wrote to disk.
            const std::string host = platform::host_path(name);
            EXPECT_TRUE(is_file(host)) << name << " -> " << host;
        }
        // The exact name wins when it exists, and a directory with a trailing backslash works.
        EXPECT_TRUE(platform::change_dir("GFILES\\"));
        // Steps back to the directory that the relative names start from.
        EXPECT_TRUE(platform::change_dir(".."));
    }
}

TEST(DosPath, MissingComponentsAreKeptAsGiven) {
    SKIP_ON_WINDOWS("the file system itself ignores letter case there");
    TempDir dir;
    ASSERT_EQ(mkdir("Data", 0777), 0);
    // The existing directory takes its spelling from the disk, while the missing last part keeps
    // the caller's, so a new file gets the name that was asked for.
    EXPECT_EQ(platform::host_path("DATA\\NEW.TXT"), "Data/NEW.TXT");
    EXPECT_EQ(platform::host_path("NOPE\\USER.LST"), "NOPE/USER.LST");
    EXPECT_EQ(platform::host_path(""), "");
    // A name glued to a directory without its separator stays glued, so it is not found.
    EXPECT_FALSE(is_file(platform::host_path("DATAUSER.LST")));
}

TEST(DosPath, DriveLettersMapThroughTheEnvironment) {
    SKIP_ON_WINDOWS("a drive mapping there names Windows directories, and letter case is the file system's own");
    TempDir dir;
    // The directory is made in lower case, so the upper-case names below match only if the lookup
    // under the drive's root ignores case too.
    ASSERT_EQ(make_demo_bbs(dir / "bbs", DemoOptions{}), "");
    EnvVar c("CANDLYTE_DRIVE_C", dir.path());
    // A mapping for D inherited from the caller's environment would make the unmapped case below
    // resolve.
    unsetenv("CANDLYTE_DRIVE_D");
    EXPECT_TRUE(is_file(platform::host_path("C:\\BBS\\CONFIG.DAT")));
    EXPECT_TRUE(is_file(platform::host_path("c:/bbs/data/user.lst")));
    EXPECT_EQ(platform::host_path("D:\\BBS\\CONFIG.DAT"), "");  // unmapped: nothing
    // The mapped directory is replaced by the drive, and the rest keeps its letter case.
    EXPECT_EQ(platform::to_dos_path(dir.path() + "/bbs/candlyte-config"), "C:\\bbs\\candlyte-config");
    // The root keeps its backslash, because a bare "C:" would mean the drive's current directory.
    EXPECT_EQ(platform::to_dos_path(dir.path()), "C:\\");
    // A path under no mapped drive comes back unchanged, slashes included.
    EXPECT_EQ(platform::to_dos_path("/elsewhere/x"), "/elsewhere/x");
    ASSERT_TRUE(platform::change_dir("C:\\BBS"));
    EXPECT_EQ(platform::current_dir_dos(), "C:\\bbs");
    // Leaves the BBS directory, using a host path this time; change_dir takes both forms.
    ASSERT_TRUE(platform::change_dir(dir.path()));
}

// "C:GFILES" names GFILES in drive C's current directory: the BBS directory when the program
// stands there, the drive's root when it stands elsewhere.
TEST(DosPath, DriveRelativeNamesStartAtThatDrivesCurrentDirectory) {
    SKIP_ON_WINDOWS("a drive mapping there names Windows directories, and letter case is the file system's own");
    TempDir dir;
    ASSERT_EQ(make_demo_bbs(dir / "bbs", DemoOptions{}), "");
    // A second GFILES in the drive's root gives both readings of "C:GFILES" an existing target, so
    // a wrong starting directory shows up in the result.
    ASSERT_EQ(mkdir((dir / "GFILES").c_str(), 0777), 0);
    EnvVar c("CANDLYTE_DRIVE_C", dir.path());
    ASSERT_TRUE(platform::change_dir("C:\\BBS"));
    EXPECT_EQ(platform::host_path("C:GFILES"), dir.path() + "/bbs/GFILES");
    EXPECT_EQ(platform::host_path("c:data\\user.lst"), dir.path() + "/bbs/DATA/USER.LST");
    EXPECT_EQ(platform::host_path("C:\\GFILES"), dir.path() + "/GFILES");  // from the root, as before
    {
        // D now lies inside C's tree, so the BBS directory is covered by both drives. The closer
        // mapping must win: standing there counts as being on D, and names relative to C start at
        // C's root again.
        EnvVar d("CANDLYTE_DRIVE_D", dir.path() + "/bbs");
        ASSERT_TRUE(platform::change_dir(dir.path() + "/bbs"));  // now it is drive D that we stand on
        EXPECT_EQ(platform::host_path("C:GFILES"), dir.path() + "/GFILES");
        EXPECT_EQ(platform::host_path("D:GFILES"), dir.path() + "/bbs/GFILES");
    }
    ASSERT_TRUE(platform::change_dir(dir.path()));
}

// On Windows a directory with its drive letter is absolute, and one with the letter but no
// root after it ("O:", "O:BBS") starts at that drive's current directory: a mapping given so
// names that directory, whatever directory the program stands in.
TEST(DosPath, OnWindowsAPathWithItsDriveIsTakenOnThatDrive) {
    SKIP_UNLESS_WINDOWS("drive letters are the system's own only there");
    TempDir dir;
    ASSERT_EQ(make_demo_bbs(dir / "bbs", DemoOptions{}), "");
    std::string here = platform::current_dir_host();
    for (char& c : here)
        if (c == '\\') c = '/';
    ASSERT_TRUE(platform::has_drive_letter(here)) << here;
    const std::string on(1, here[0]);                        // the drive we stand on
    const std::string off(1, here[0] == 'Q' ? 'R' : 'Q');    // another one
    const std::string parent = here.substr(0, here.find_last_of('/'));
    const struct {
        std::string given, absolute;
    } cases[] = {
        {off + ":\\", off + ":/"},
        {off + ":\\.", off + ":/"},
        {off + ":/x/../y\\", off + ":/y"},
        {off + ":", off + ":/"},
        {off + ":BBS", off + ":/BBS"},
        {on + ":", here},
        {on + ":bbs", here + "/bbs"},
        {"bbs", here + "/bbs"},
        {"..", parent},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::lexical_absolute(c.given), c.absolute) << c.given;
    // A drive mapped to a directory written with its drive letter reaches that directory; one
    // mapped to a drive's root reaches what lies below it.
    {
        EnvVar q(("CANDLYTE_DRIVE_" + off).c_str(), on + ":\\" + here.substr(3));
        EXPECT_EQ(platform::host_path(off + ":\\BBS\\DATA\\USER.LST"), here + "/BBS/DATA/USER.LST");
        EXPECT_TRUE(is_file(platform::host_path(off + ":\\BBS\\CONFIG.DAT")));
    }
    EnvVar root(("CANDLYTE_DRIVE_" + off).c_str(), on + ":\\");
    EXPECT_EQ(platform::host_path(off + ":" + here.substr(2) + "\\BBS\\CONFIG.DAT"), here + "/BBS/CONFIG.DAT");
    // A drive is the same in either letter case: a mapping to "o:\" covers what "O:\" names.
    const std::string bbs = on + ":" + here.substr(2) + "\\BBS";
    const std::string capital = platform::to_dos_path(bbs);
    EXPECT_EQ(capital.substr(0, 2), off + ":") << capital;
    {
        std::string lower = on;
        lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
        EnvVar small(("CANDLYTE_DRIVE_" + off).c_str(), lower + ":\\");
        EXPECT_EQ(platform::to_dos_path(bbs), capital) << "mapped as " << lower << ":\\";
    }
}

// Names in capitals as DOS takes them: ASCII letters everywhere; on Windows the letters of the
// OEM code page that has their capitals (the bytes below are the same letters in code pages
// 437 and 850), a letter whose capital it lacks kept; on Linux nothing beyond ASCII.
TEST(DosPath, NamesAreTakenInCapitalsAsDosTakesThem) {
    const struct {
        const char* what;
        std::string given, linux_form, windows_form;
    } cases[] = {
        {"ASCII", "gfiles\\ab.c_1~", "GFILES\\AB.C_1~", "GFILES\\AB.C_1~"},
        {"a with diaeresis", "gfiles\\\x84rger", "GFILES\\\x84RGER", "GFILES\\\x8ERGER"},
        {"u, c, e, a with ring, ae, n with tilde", "\x81\x87\x82\x86\x91\xA4", "\x81\x87\x82\x86\x91\xA4",
         "\x9A\x80\x90\x8F\x92\xA5"},
        {"capitals stay", "\x8E\x99\x9A", "\x8E\x99\x9A", "\x8E\x99\x9A"},
        {"y with diaeresis, sharp s and micro: no capital in the code page", "\x98\xE1\xE6", "\x98\xE1\xE6",
         "\x98\xE1\xE6"},
        {"not letters", "\xB0\xDB\xFE", "\xB0\xDB\xFE", "\xB0\xDB\xFE"},
        {"empty", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::upper_case_name(c.given), kOnWindows ? c.windows_form : c.linux_form) << c.what;
}

TEST(DosPath, ADriveMappedToRootCoversEverything) {
    SKIP_ON_WINDOWS("Linux paths cannot be mapped there");
    // This mapping already ends in a slash, unlike the others. Removing it as a prefix must still
    // leave exactly one separator after the drive, and "C:\" must give "/" and not an empty path.
    EnvVar c("CANDLYTE_DRIVE_C", "/");
    EXPECT_EQ(platform::to_dos_path("/srv/bbs"), "C:\\srv\\bbs");
    EXPECT_EQ(platform::host_path("C:\\"), "/");
}

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// Writing the section back: the exact text around and inside it after a save.
#include <fcntl.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <cerrno>

#include "platform/file_handle.h"
#include "platform/robust_io.h"
#include "tests/inifile/ini_support.h"
#include "tests/support/skip.h"

namespace {

using namespace ini_test;

class Save : public IniTest {
protected:
    // Opens the section of `text` (which must hold it), stores `lines`, saves, and returns
    // the file afterwards.
    std::string save(const std::string& text, std::initializer_list<const char*> lines) {
        EXPECT_TRUE(write_file("WWIV.INI", text));
        IniFile ini;
        EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        for (const char* l : lines) EXPECT_EQ(ini.set(l), 1);
        EXPECT_TRUE(ini.close());
        EXPECT_EQ(ini.entry_count(), 0);
        EXPECT_EQ(ini.section(), "");
        EXPECT_FALSE(exists("WWIV.INI-journal"));
        return slurp("WWIV.INI");
    }
};

TEST_F(Save, SectionAmongOthersInBothLineEnds) {
    const std::string before =
        "[OTHER]\nA=1\n\n[Candlyte]\nASCII_PATH          =$\n; note\n\nHEADER_STYLE        =1\n\n[MORE]\nB=2\n";
    const std::string after =
        "[OTHER]\nA=1\n\n[Candlyte]\nASCII_PATH          =$\n; note\nHEADER_STYLE        =3\n"
        "LIST_COLORS         =3,2,5,7,1,2,1\n\n[MORE]\nB=2\n";
    for (const std::string eol : {"\n", "\r\n"}) {
        SCOPED_TRACE(eol.size());
        EXPECT_EQ(save(with_eol(before, eol), {"HEADER_STYLE        =3", "LIST_COLORS         =3,2,5,7,1,2,1"}),
                  with_eol(after, eol));
    }
}

TEST_F(Save, LastLineWithoutLineEnd) {
    // A rewritten last line gets its line end, and the old unended line one more.
    EXPECT_EQ(save("[A]\nX=1\n[Candlyte]\nCLEAR_SCREEN        =Yes", {"CLEAR_SCREEN        =No"}),
              "[A]\nX=1\n[Candlyte]\nCLEAR_SCREEN        =No\n\n");
    struct Case {
        const char* name;
        std::string before;
        std::initializer_list<const char*> lines;
        std::string after;
    };
    const Case cases[] = {
        // A kept last line is ended before the new entries rather than joined to them.
        {"comment then new entry", "[Candlyte]\r\nK=1\r\n; end", {"N=2"}, "[Candlyte]\r\nK=1\r\n; end\r\nN=2\r\n"},
        {"kept line, no new entry", "[Candlyte]\nK=1\n; end", {"K=2"}, "[Candlyte]\nK=2\n; end\n"},
        // A lone carriage return does not end a line for a reader.
        {"kept line ending in a lone CR", "[Candlyte]\nK=1\n; end\r", {"N=2"}, "[Candlyte]\nK=1\n; end\r\nN=2\n"},
        {"lone CR, no new entry", "[Candlyte]\nK=1\n; end\r", {"K=2"}, "[Candlyte]\nK=2\n; end\r"},
        {"next section unended at the end", "[Candlyte]\nK=1\n[Z]\nZ=1", {"K=2"}, "[Candlyte]\nK=2\n\n[Z]\nZ=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(save(c.before, c.lines), c.after);
    }
    // A header unended at the end has nothing under it: the default lines go there, after
    // the header's line end, and the new entry after them.
    ASSERT_TRUE(write_file("WWIV.INI", "[A]\nX=1\n[Candlyte]"));
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
    EXPECT_EQ(slurp("WWIV.INI"), "[A]\nX=1\n[Candlyte]");  // written by the close, not before
    ini.set("N=2");
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(slurp("WWIV.INI"), "[A]\nX=1\n[Candlyte]\n" + default_block("\n") + "N=2\n");
}

TEST_F(Save, SectionLinesTable) {
    struct Case {
        const char* name;
        std::string before;
        std::initializer_list<const char*> lines;
        std::string after;
    };
    const Case cases[] = {
        {"empty lines go, one before the next header",
         "[Candlyte]\nA=1\n\n\nB=2\n\n\n\n[NEXT]\n\nN=1\n", {"B=3"}, "[Candlyte]\nA=1\nB=3\n\n[NEXT]\n\nN=1\n"},
        {"case of the key differs", "[Candlyte]\nclear_screen=No\nX=1\n", {"CLEAR_SCREEN        =Yes"},
         "[Candlyte]\nCLEAR_SCREEN        =Yes\nX=1\n"},
        {"duplicates matched one to one", "[Candlyte]\nD=1\nE=1\nD=2\n", {"E=2"}, "[Candlyte]\nD=1\nE=2\nD=2\n"},
        {"line without = written once", "[Candlyte]\nBARE WORDS\nK=1\n", {"K=2"}, "[Candlyte]\nBARE WORDS\nK=2\n"},
        {"tabs before the =", "[Candlyte]\nHEADER_STYLE\t\t=1\nX=1\n", {"HEADER_STYLE        =3"},
         "[Candlyte]\nHEADER_STYLE        =3\nX=1\n"},
        {"commented key line kept, key added after", "[Candlyte]\n;K=old\nX=1\n", {"K=new"},
         "[Candlyte]\n;K=old\nX=1\nK=new\n"},
        {"shorter text leaves no remains", "[Candlyte]\nPATH=" + std::string(200, 'p') + "\n", {"PATH=x"},
         "[Candlyte]\nPATH=x\n"},
        // A line of exactly 255 characters reaches the reader as two pieces; its line end
        // must not be taken for an empty line and dropped.
        {"kept line of 255 characters", "[Candlyte]\r\n;" + std::string(254, 'c') + "\r\nK=1\r\n", {"K=2"},
         "[Candlyte]\r\n;" + std::string(254, 'c') + "\r\nK=2\r\n"},
        {"kept line of 300 characters", "[Candlyte]\n;" + std::string(299, 'c') + "\nK=1\n", {"K=2"},
         "[Candlyte]\n;" + std::string(299, 'c') + "\nK=2\n"},
        // A line is one line whatever its length: another program's long key line stays
        // whole, and no piece of it becomes a key line of ours.
        {"another program's line of 400 characters", "[Candlyte]\nOTHERKEY=" + std::string(391, 'o') + "K=9\nK=1\n",
         {"K=2"}, "[Candlyte]\nOTHERKEY=" + std::string(391, 'o') + "K=9\nK=2\n"},
        {"our own key line of 400 characters", "[Candlyte]\nK=" + std::string(398, 'v') + "\r\nL=1\r\n", {"L=2"},
         "[Candlyte]\nK=" + std::string(398, 'v') + "\r\nL=2\n"},
        // The Ctrl-Z some DOS editors leave at the end stays the last byte, after the
        // new entries, where a DOS reader stops.
        {"Ctrl-Z at the end", "[Candlyte]\r\nK=1\r\n\x1a", {"K=2", "N=1"},
         "[Candlyte]\r\nK=2\r\nN=1\r\n\x1a"},
        {"overlong section keeps the lines not loaded", [] {
             std::string s = "[Candlyte]\n";
             for (int i = 0; i < 32; ++i) s += "K" + std::to_string(i) + "=1\n";
             return s;
         }(),
         {"K0=2"}, [] {
             std::string s = "[Candlyte]\nK0=2\n";
             for (int i = 1; i < 32; ++i) s += "K" + std::to_string(i) + "=1\n";
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string once = save(c.before, c.lines);
        EXPECT_EQ(once, c.after);
        // Saving the unchanged section again gives the same text.
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        touch(ini);
        EXPECT_TRUE(ini.close());
        EXPECT_EQ(slurp("WWIV.INI"), once);
    }
}

// Changes by other programs between the open and the close.
TEST_F(Save, FileChangedSinceTheOpen) {
    const std::string start = "[A]\nX=1\n\n[Candlyte]\nK=1\nL=1\n\n[B]\nY=1\n";
    struct Case {
        const char* name;
        std::string meanwhile;
        std::string after;
    };
    const Case cases[] = {
        {"an entry's line deleted", "[A]\nX=1\n\n[Candlyte]\nL=1\n\n[B]\nY=1\n",
         "[A]\nX=1\n\n[Candlyte]\nL=1\nK=2\n\n[B]\nY=1\n"},
        // An edited header is still the header; it is written back exactly, and what followed
        // the name keeps a line of its own.
        {"header edited", "[A]\nX=1\n\n[candlyte] ;edited\nK=1\nL=1\n\n[B]\nY=1\n",
         "[A]\nX=1\n\n[Candlyte]\n;edited\nK=2\nL=1\n\n[B]\nY=1\n"},
        // The section is gone: its lines come back under their own header instead of
        // landing in the section that ends the file.
        {"section removed", "[A]\nX=1\n\n[B]\nY=1\n", "[A]\nX=1\n\n[B]\nY=1\n\n[Candlyte]\nK=2\nL=1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file("WWIV.INI", start));
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        ini.set("K=2");
        ASSERT_TRUE(write_file("WWIV.INI", c.meanwhile));
        EXPECT_TRUE(ini.close());
        EXPECT_EQ(slurp("WWIV.INI"), c.after);
    }
}

int opens = 0;
TEST_F(Save, UnchangedSectionIsNotTouched) {
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=1\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    EXPECT_EQ(ini.set("K=1"), 1);
    opens = 0;
    platform::os().open = [](const char* p, int f, mode_t m) {
        ++opens;
        return platform::real_os().open(p, f, m);
    };
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(ini.entry_count(), 0);
    EXPECT_EQ(ini.section(), "");
    platform::reset_os();
}

TEST_F(Save, FailureToReachTheFileIsReported) {
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=1\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.set("K=2");
    ASSERT_EQ(unlink("WWIV.INI"), 0);  // deleted meanwhile
    EXPECT_FALSE(ini.close());
    EXPECT_EQ(ini.entry_count(), 0);
    EXPECT_EQ(ini.section(), "");
    EXPECT_EQ(ini.dirty(), 1);  // stays set
    EXPECT_FALSE(exists("WWIV.INI"));

    // Lines stored with no section opened have nowhere to go; nothing at all is fine.
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nK=1\n"));
    ini.set("K=3");
    EXPECT_FALSE(ini.close());
    EXPECT_TRUE(ini.close());
    EXPECT_EQ(slurp("WWIV.INI"), "[Candlyte]\nK=1\n");
}

size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

std::vector<off_t> write_offsets;  // writes into the INI file itself
size_t heap_peak = 0;
size_t largest_prefix_read = 0;
off_t section_at = 0;
ino_t ini_inode = 0;

// The text before the section is streamed through for the header search and the copy, never
// held whole. Rewritten in place (the file has a second link), nothing before the header is
// written at all; replaced by a new file, it is copied in blocks.
TEST_F(Save, TextBeforeTheSectionIsNeitherHeldNorRewritten) {
    std::string prefix = "[BIG]\n";
    while (prefix.size() < 4u << 20) prefix += "SOME_KEY=" + std::string(70, 'v') + "\n";
    prefix += "\n[Candlyte]\n";
    section_at = static_cast<off_t>(prefix.size());
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "new file");
        unlink("WWIV.LNK");
        ASSERT_TRUE(write_file("WWIV.INI", prefix + "K=1\n\n[TAIL]\nT=1\n"));
        if (linked) {
            ASSERT_EQ(link("WWIV.INI", "WWIV.LNK"), 0);
        }
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        const std::string longer = "K=" + std::string(100, '2');
        ini.set(longer.c_str());
        write_offsets.clear();
        largest_prefix_read = 0;
        {
            // The file's identity as the system table gives it (Windows has no inode in stat()).
            const platform::FileHandle f(platform::robust_open("WWIV.INI", O_RDONLY, 0));
            struct stat st;
            ASSERT_TRUE(f && platform::robust_fstat(f.get(), st));
            ini_inode = st.st_ino;
        }
        platform::os().pwrite = [](int fd, const void* b, size_t n, off_t at) {
            heap_peak = std::max(heap_peak, heap_in_use());
            struct stat fst;
            if (platform::real_os().fstat(fd, &fst) == 0 && fst.st_ino == ini_inode) write_offsets.push_back(at);
            return platform::real_os().pwrite(fd, b, n, at);
        };
        platform::os().write = [](int fd, const void* b, size_t n) {
            heap_peak = std::max(heap_peak, heap_in_use());
            return platform::real_os().write(fd, b, n);
        };
        platform::os().pread = [](int fd, void* b, size_t n, off_t at) {
            heap_peak = std::max(heap_peak, heap_in_use());
            if (at < section_at) largest_prefix_read = std::max(largest_prefix_read, n);
            return platform::real_os().pread(fd, b, n, at);
        };
        const size_t heap_before = heap_in_use();
        heap_peak = heap_before;
        const IniSaved saved = ini.close();
        platform::reset_os();
        EXPECT_TRUE(saved);
        // Windows will not replace a name another program may hold open: always in place there.
        EXPECT_EQ(saved.method, linked || kOnWindows ? IniSaveMethod::in_place : IniSaveMethod::rename);
        EXPECT_LT(heap_peak - heap_before, 512u * 1024);  // the 4 MiB before the section are never held
        EXPECT_EQ(slurp("WWIV.INI"), prefix + longer + "\n\n[TAIL]\nT=1\n");
        EXPECT_LE(largest_prefix_read, 64u * 1024);
        if (linked || kOnWindows) {
            if (linked) {
                EXPECT_EQ(slurp("WWIV.LNK"), slurp("WWIV.INI"));
            }
            ASSERT_FALSE(write_offsets.empty());
            for (off_t at : write_offsets) EXPECT_GE(at, section_at);
        }
    }
}

}  // namespace

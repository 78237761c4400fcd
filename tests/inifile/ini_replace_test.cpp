// SPDX-License-Identifier: Apache-2.0
#ifdef _WIN32
#include "tests/support/skip.h"

TEST(ReplaceOnWindows, PosixOnly) { SKIP_ON_WINDOWS("these tests are of the save by rename, which Windows does not take: its saves are in place"); }
#else
// The save as other programs see it: readers with and without a lock while saves run or are
// killed, signals during a save, what the new file keeps of the old one, when the rewrite in
// place is used instead, and files that start with a byte order mark or end lines in CR alone.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "inifile/ini_key.h"
#include "tests/inifile/ini_support.h"

namespace {

using namespace ini_test;
using platform::real_os;

const char* const kShort = "ASCII_PATH          =$";
const char* const kLong = "ASCII_PATH          =C:\\WWIV\\GFILES\\A\\MUCH\\LONGER\\PATH\\FOR\\THE\\DAILY\\LISTINGS";

// The own host file with our section before its last section, so a save moves the tail.
std::string host_with_section(const char* ascii_line) {
    const std::string host = fixture(kOwnHost);
    std::string section = "[Candlyte]\n" + std::string(ascii_line) + "\n";
    for (int i = 1; i < kDefaultCount; ++i) section += std::string(kDefaults[i]) + "\n";
    const size_t last = host.rfind("\n[") + 1;
    return host.substr(0, last) + section + "\n" + host.substr(last);
}

// Runs `fn` in a child process; its exit code, or 128 + the signal that ended it.
pid_t start_child(const std::function<int()>& fn) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    return pid;
}
int wait_child(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
int in_child(const std::function<int()>& fn) { return wait_child(start_child(fn)); }

// One save of `line`, as a run of the program would make it.
bool save_line(const char* line) {
    IniFile ini;
    if (ini.open("WWIV.INI", "Candlyte", kDefaults) != IniOpen::found) return false;
    ini.set(line);
    return ini.close().ok;
}

// A reader process: reads the whole file again and again (with a shared lock or none) until
// `stop` becomes readable; exit code 0 when every read was one of the two texts.
int reader(bool locked, int stop, const std::string& a, const std::string& b) {
    long reads = 0, torn = 0;
    std::string text;
    char buf[65536];
    for (;;) {
        struct pollfd p = {stop, POLLIN, 0};
        if (poll(&p, 1, 0) > 0) break;
        const int fd = ::open("WWIV.INI", O_RDONLY);
        if (fd < 0) return 3;
        if (locked && ::flock(fd, LOCK_SH) != 0) return 4;
        text.clear();
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
        ::close(fd);
        ++reads;
        if (text != a && text != b) ++torn;
    }
    std::fprintf(stderr, "[ readers ] %s: %ld reads, %ld torn\n", locked ? "shared lock" : "no lock", reads, torn);
    return reads > 0 && torn == 0 ? 0 : 1;
}

class Replace : public IniTest {};

// Saves that grow and shrink the section, some of them killed at a random moment: readers
// that take no lock and readers that take the shared lock always find the old text or the new.
TEST_F(Replace, ReadersNeverSeeATornFile) {
    const std::string a = host_with_section(kShort), b = host_with_section(kLong);
    for (const bool kill_saves : {false, true}) {
        SCOPED_TRACE(kill_saves ? "saves killed" : "saves complete");
        ASSERT_TRUE(write_file("WWIV.INI", a));
        int stop[2];
        ASSERT_EQ(pipe(stop), 0);
        const pid_t plain = start_child([&] { return reader(false, stop[0], a, b); });
        const pid_t locked = start_child([&] { return reader(true, stop[0], a, b); });
        std::mt19937 random(7);
        int saves = 0;
        if (!kill_saves) {
            const int code = in_child([] {
                platform::reset_clock();  // real waits while a reader holds the lock
                for (int i = 0; i < 120; ++i) save_line(i % 2 == 0 ? kLong : kShort);
                return 0;
            });
            EXPECT_EQ(code, 0);
            saves = 120;
        } else {
            for (int k = 0; k < 60; ++k) {
                const pid_t saver = start_child([] {
                    platform::reset_clock();
                    for (int i = 0;; ++i) save_line(i % 2 == 0 ? kLong : kShort);
                    return 0;
                });
                usleep(static_cast<useconds_t>(random() % 20000));
                kill(saver, SIGKILL);
                EXPECT_EQ(wait_child(saver), 128 + SIGKILL);
                ++saves;
            }
        }
        ASSERT_EQ(write(stop[1], "x", 1), 1);
        EXPECT_EQ(wait_child(plain), 0);
        EXPECT_EQ(wait_child(locked), 0);
        close(stop[0]);
        close(stop[1]);
        const std::string now = slurp("WWIV.INI");
        EXPECT_TRUE(now == a || now == b);
        EXPECT_FALSE(exists("WWIV.INI-journal"));
        std::printf("[ readers ] %d %s\n", saves, kill_saves ? "savers killed" : "saves");
    }
}

// ---- a signal at every system call of a save ----

long calls = 0, signal_at = 0;
void tick() {
    if (++calls == signal_at) kill(getpid(), SIGTERM);
}

void signal_at_call(long call) {
    calls = 0;
    signal_at = call;
    auto& o = platform::os();
    o.open = [](const char* p, int f, mode_t m) { return tick(), real_os().open(p, f, m); };
    o.close = [](int fd) { return tick(), real_os().close(fd); };
    o.read = [](int fd, void* b, size_t n) { return tick(), real_os().read(fd, b, n); };
    o.write = [](int fd, const void* b, size_t n) { return tick(), real_os().write(fd, b, n); };
    o.pread = [](int fd, void* b, size_t n, off_t at) { return tick(), real_os().pread(fd, b, n, at); };
    o.pwrite = [](int fd, const void* b, size_t n, off_t at) { return tick(), real_os().pwrite(fd, b, n, at); };
    o.flock = [](int fd, int op) { return tick(), real_os().flock(fd, op); };
    o.ftruncate = [](int fd, off_t len) { return tick(), real_os().ftruncate(fd, len); };
    o.fsync = [](int fd) { return tick(), real_os().fsync(fd); };
    o.fallocate = [](int fd, off_t off, off_t len) { return tick(), real_os().fallocate(fd, off, len); };
    o.fstat = [](int fd, struct stat* st) { return tick(), real_os().fstat(fd, st); };
    o.stat = [](const char* p, struct stat* st) { return tick(), real_os().stat(p, st); };
    o.unlink = [](const char* p) { return tick(), real_os().unlink(p); };
    o.rename = [](const char* a, const char* b) { return tick(), real_os().rename(a, b); };
    o.realpath = [](const char* p, char* r) { return tick(), real_os().realpath(p, r); };
    o.fchmod = [](int fd, mode_t m) { return tick(), real_os().fchmod(fd, m); };
    o.fchown = [](int fd, uid_t u, gid_t g) { return tick(), real_os().fchown(fd, u, g); };
}

void end_on_signal(int) { _exit(77); }

// SIGTERM (as SIGHUP, SIGINT and SIGQUIT) at any call of a save waits until the save is
// done; then the program ends as the signal asks.
TEST_F(Replace, SignalAtEveryCallOfASaveWaitsForItsEnd) {
    const std::string a = host_with_section(kShort), b = host_with_section(kLong);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "new file");
        bool completed = false;
        long tried = 0;
        for (long n = 1; n < 500 && !completed; ++n) {
            SCOPED_TRACE(n);
            unlink("WWIV.LNK");
            ASSERT_TRUE(write_file("WWIV.INI", a));
            if (linked) {
                ASSERT_EQ(link("WWIV.INI", "WWIV.LNK"), 0);
            }
            const int code = in_child([&] {
                struct sigaction sa {};
                sa.sa_handler = end_on_signal;
                sigaction(SIGTERM, &sa, nullptr);
                IniFile ini;
                if (ini.open("WWIV.INI", "Candlyte", kDefaults) != IniOpen::found) return 1;
                ini.set(kLong);
                signal_at_call(n);
                const bool saved = ini.close().ok;
                return saved ? 10 : 11;
            });
            completed = code == 10;
            if (!completed) {
                EXPECT_EQ(code, 77);
            }
            EXPECT_EQ(slurp("WWIV.INI"), b);
            EXPECT_FALSE(exists("WWIV.INI-journal"));
            EXPECT_FALSE(exists("WWIV.INI-new"));
            ++tried;
        }
        EXPECT_TRUE(completed);
        std::printf("[ signals ] %ld calls of a save signalled (%s)\n", tried - 1, linked ? "in place" : "new file");
    }
}

// ---- what the new file keeps, and when the file is rewritten in place ----

struct stat stat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

TEST_F(Replace, NewFileKeepsModeAndALinkStaysALink) {
    const std::string a = host_with_section(kShort), b = host_with_section(kLong);
    ASSERT_TRUE(write_file("WWIV.INI", a));
    ASSERT_EQ(chmod("WWIV.INI", 0640), 0);
    const ino_t before = stat_of("WWIV.INI").st_ino;
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.set(kLong);
    IniSaved saved = ini.close();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.method, IniSaveMethod::rename);
    EXPECT_EQ(slurp("WWIV.INI"), b);
    EXPECT_EQ(stat_of("WWIV.INI").st_mode & 07777, 0640u);
    EXPECT_NE(stat_of("WWIV.INI").st_ino, before);

    // The name a symbolic link: the file it points to is replaced, the link stays.
    ASSERT_EQ(mkdir("real", 0755), 0);
    ASSERT_TRUE(write_file("real/host.ini", a));
    ASSERT_EQ(unlink("WWIV.INI"), 0);
    ASSERT_EQ(symlink("real/host.ini", "WWIV.INI"), 0);
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.set(kLong);
    saved = ini.close();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.method, IniSaveMethod::rename);
    EXPECT_TRUE(S_ISLNK(stat_of("WWIV.INI").st_mode));
    EXPECT_EQ(slurp("real/host.ini"), b);
    EXPECT_FALSE(exists("real/host.ini-new"));
    EXPECT_FALSE(exists("WWIV.INI-new"));
}

// The modes the journal had while it was there, seen at each flush.
std::vector<mode_t> journal_modes;
int noting_fsync(int fd) {
    struct stat st;
    if (::stat("WWIV.INI-journal", &st) == 0) journal_modes.push_back(st.st_mode & 07777);
    return real_os().fsync(fd);
}

// A file with a second hard link is rewritten in place, so both names keep showing one file;
// its journal, which holds the old bytes, is as private as the file.
TEST_F(Replace, SecondHardLinkIsRewrittenInPlace) {
    const std::string a = host_with_section(kShort), b = host_with_section(kLong);
    ASSERT_TRUE(write_file("WWIV.INI", a));
    ASSERT_EQ(chmod("WWIV.INI", 0600), 0);
    ASSERT_EQ(link("WWIV.INI", "OTHER.INI"), 0);
    const ino_t before = stat_of("WWIV.INI").st_ino;
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.set(kLong);
    journal_modes.clear();
    platform::os().fsync = noting_fsync;
    const IniSaved saved = ini.close();
    platform::reset_os();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.method, IniSaveMethod::in_place);
    EXPECT_EQ(stat_of("WWIV.INI").st_ino, before);
    EXPECT_EQ(slurp("OTHER.INI"), b);
    EXPECT_FALSE(exists("WWIV.INI-new"));
    ASSERT_FALSE(journal_modes.empty());
    for (const mode_t m : journal_modes) EXPECT_EQ(m, 0600u);
}

// A file with a second hard link whose directory takes no new file: the journal cannot be
// made, so it is not rewritten in place without one; nothing is written and the save says why.
TEST_F(Replace, NoJournalNoRewriteInPlace) {
    const std::string a = host_with_section(kShort);
    ASSERT_TRUE(write_file("WWIV.INI", a));
    ASSERT_EQ(link("WWIV.INI", "OTHER.INI"), 0);
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.set(kLong);
    platform::os().open = [](const char* path, int flags, mode_t mode) {
        if ((flags & O_CREAT) != 0) {
            errno = EACCES;
            return -1;
        }
        return real_os().open(path, flags, mode);
    };
    const IniSaved saved = ini.close();
    platform::reset_os();
    EXPECT_FALSE(saved);
    EXPECT_EQ(saved.block.why, IniWriteBlock::Why::no_new_file);
    EXPECT_EQ(slurp("WWIV.INI"), a);
    EXPECT_FALSE(exists("WWIV.INI-journal"));
}

// A file of another owner in a group this user may write: a new file could not be given
// that owner, so the file is rewritten in place and keeps its owner and group.
TEST_F(Replace, FileOfAnotherOwnerIsRewrittenInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another owner and drop to a third user";
    const uid_t owner = 4242, user = 4244;
    const gid_t group = 4243;
    const std::string a = host_with_section(kShort), b = host_with_section(kLong);
    ASSERT_TRUE(write_file("WWIV.INI", a));
    ASSERT_EQ(chown("WWIV.INI", owner, group), 0);
    ASSERT_EQ(chmod("WWIV.INI", 0664), 0);
    ASSERT_EQ(chmod(".", 0777), 0);  // the directory takes new files: the new one is tried first
    const int code = in_child([&] {
        if (setgroups(1, &group) != 0 || setresgid(group, group, group) != 0 || setresuid(user, user, user) != 0)
            return 2;
        IniFile ini;
        if (ini.open("WWIV.INI", "Candlyte", kDefaults) != IniOpen::found) return 3;
        ini.set(kLong);
        const IniSaved saved = ini.close();
        if (!saved) return 4;
        return saved.method == IniSaveMethod::in_place ? 0 : 5;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(slurp("WWIV.INI"), b);
    EXPECT_EQ(stat_of("WWIV.INI").st_uid, owner);
    EXPECT_EQ(stat_of("WWIV.INI").st_gid, group);
    EXPECT_FALSE(exists("WWIV.INI-new"));
    EXPECT_FALSE(exists("WWIV.INI-journal"));
}

// ---- the ACL and extended attributes ----

// What a command prints on standard output, and whether it ran and succeeded.
bool command_output(const std::string& command, std::string& out) {
    out.clear();
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return pclose(p) == 0;
}

// The file's access ACL, its attributes and its mode, as a sysop's tools show them.
std::string acl_and_attributes(const std::string& path) {
    std::string acl, attrs;
    EXPECT_TRUE(command_output("getfacl '" + path + "'", acl)) << path;
    EXPECT_TRUE(command_output("getfattr -d -m - --absolute-names '" + path + "'", attrs)) << path;
    return acl + attrs + "mode " + std::to_string(stat_of(path).st_mode & 07777);
}

// The [WWIV] block's LOGON_CMD written as /INSTALL writes it.
IniKeyWrite write_logon_cmd(const char* value) {
    return write_host_keys("WWIV.INI", [value](const HostIni& ini) -> std::optional<HostKeyEdit> {
        const std::vector<size_t> blocks = host_blocks(ini, HostReader::v5, "WWIV");
        if (blocks.empty()) return std::nullopt;
        HostKeyEdit edit;
        edit.adds.push_back({last_key_line_of_block(ini, blocks.front()), "LOGON_CMD", value});
        return edit;
    }).status;
}

// A sysop gives the BBS account write access with an ACL and tags the file: every writer of
// the file leaves the ACL (group::r--, the mask rw-), the attribute and the mode as they were,
// and the saves by a new file still take that way (the name stands for another inode after).
TEST_F(Replace, EveryWriterKeepsTheAclAndTheAttributes) {
    std::string ignored;
    if (!command_output("command -v setfacl getfacl setfattr getfattr", ignored))
        GTEST_SKIP() << "needs the acl and attr tools (setfacl, getfacl, setfattr, getfattr)";
    struct Case {
        const char* name;
        std::string text;                    // the file before
        const char* acl;                     // setfacl's arguments for the file, or none
        const char* default_acl;             // for the directory (new files inherit it), or none
        std::function<bool()> write;         // the writer
        bool renamed;                        // it puts a new file in place
    };
    const std::string with_section = host_with_section(kShort), without = fixture(kOwnHost);
    const auto save = [] {
        IniFile ini;
        if (ini.open("WWIV.INI", "Candlyte", kDefaults) != IniOpen::found) return false;
        ini.set(kLong);
        return ini.close().ok;
    };
    const auto append = [] {
        IniFile ini;
        ini.keep_open_until_saved(true);  // as --set opens it
        if (ini.open("WWIV.INI", "Candlyte", kDefaults) != IniOpen::created) return false;
        return ini.close().ok;
    };
    const auto logon = [] { return write_logon_cmd("C:\\BBS\\CANDLYTE.EXE L") == IniKeyWrite::written; };
    const Case cases[] = {
        {"a section save", with_section, "u:nobody:rw", nullptr, save, true},
        {"the section appended by an open", without, "u:nobody:rw", nullptr, append, true},
        {"LOGON_CMD of /INSTALL", with_section, "u:nobody:rw", nullptr, logon, true},
        // The new file inherits an ACL the old file never had: it loses it again.
        {"a directory's default ACL", with_section, nullptr, "u:nobody:rwx", save, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(command_output("setfacl -b -k .", ignored));
        ASSERT_TRUE(write_file("WWIV.INI", c.text));
        ASSERT_EQ(chmod("WWIV.INI", 0644), 0);
        if (c.acl != nullptr && !command_output(std::string("setfacl -m ") + c.acl + " WWIV.INI", ignored))
            GTEST_SKIP() << "this file system takes no ACL";
        if (!command_output("setfattr -n user.origin -v sysop WWIV.INI", ignored))
            GTEST_SKIP() << "this file system takes no user attributes";
        if (c.default_acl != nullptr) {
            ASSERT_TRUE(command_output(std::string("setfacl -d -m ") + c.default_acl + " .", ignored));
        }
        const std::string before = acl_and_attributes("WWIV.INI");
        const ino_t inode = stat_of("WWIV.INI").st_ino;
        ASSERT_TRUE(c.write());
        EXPECT_EQ(stat_of("WWIV.INI").st_ino != inode, c.renamed);
        EXPECT_EQ(acl_and_attributes("WWIV.INI"), before);
        EXPECT_NE(slurp("WWIV.INI"), c.text);
        EXPECT_FALSE(exists("WWIV.INI-new"));
    }
    command_output("setfacl -b -k .", ignored);
}

// An attribute the new file cannot be given (refused, not supported, the old file's list
// unreadable): the save takes the rewrite in place, which keeps it, instead of dropping it.
TEST_F(Replace, AnAttributeThatCannotBeGivenMeansARewriteInPlace) {
    struct Case {
        const char* name;
        std::function<void()> fault;
    };
    static int list_calls = 0;
    const Case cases[] = {
        {"refused",
         [] {
             platform::os().fsetxattr = [](int, const char*, const void*, size_t, int) {
                 errno = EPERM;
                 return -1;
             };
         }},
        {"not supported by the new file",
         [] {
             platform::os().fsetxattr = [](int, const char*, const void*, size_t, int) {
                 errno = ENOTSUP;
                 return -1;
             };
         }},
        {"the old file's list unreadable",
         [] {
             list_calls = 0;
             platform::os().flistxattr = [](int fd, char* list, size_t size) -> ssize_t {
                 if (++list_calls == 1) {
                     errno = EIO;
                     return -1;
                 }
                 return real_os().flistxattr(fd, list, size);
             };
         }},
    };
    const std::string a = host_with_section(kShort), b = host_with_section(kLong);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file("WWIV.INI", a));
        if (setxattr("WWIV.INI", "user.origin", "sysop", 5, 0) != 0)
            GTEST_SKIP() << "this file system takes no user attributes: " << std::strerror(errno);
        const ino_t inode = stat_of("WWIV.INI").st_ino;
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        ini.set(kLong);
        c.fault();
        const IniSaved saved = ini.close();
        platform::reset_os();
        EXPECT_TRUE(saved);
        EXPECT_EQ(saved.method, IniSaveMethod::in_place);
        EXPECT_EQ(stat_of("WWIV.INI").st_ino, inode);
        EXPECT_EQ(slurp("WWIV.INI"), b);
        char value[16] = {};
        EXPECT_EQ(getxattr("WWIV.INI", "user.origin", value, sizeof value), 5);
        EXPECT_STREQ(value, "sysop");
        EXPECT_FALSE(exists("WWIV.INI-new"));
        EXPECT_FALSE(exists("WWIV.INI-journal"));
    }
}

// A new file left by a save that was cut short goes first; one that is a link to another
// file is never followed.
TEST_F(Replace, LeftOverNewFileIsReplacedNotFollowed) {
    const std::string a = host_with_section(kShort), b = host_with_section(kLong);
    ASSERT_TRUE(write_file("WWIV.INI", a));
    ASSERT_TRUE(write_file("VICTIM", "keep me\n"));
    ASSERT_EQ(symlink("VICTIM", "WWIV.INI-new"), 0);
    ASSERT_TRUE(save_line(kLong));
    EXPECT_EQ(slurp("WWIV.INI"), b);
    EXPECT_EQ(slurp("VICTIM"), "keep me\n");
    EXPECT_FALSE(exists("WWIV.INI-new"));
}

// Another save replaced the file between this save's open and its lock: this one starts
// again on the new file, so the other save's change stays.
bool replaced_once = false;
std::string replacement;

TEST_F(Replace, SaveThatWaitedWritesIntoTheFileThatReplacedTheOld) {
    const std::string a = host_with_section(kShort);
    const std::string from = "HEADER_STYLE        =1", to = "HEADER_STYLE        =7";
    replacement = a;
    replacement.replace(replacement.find(from), from.size(), to);
    ASSERT_TRUE(write_file("WWIV.INI", a));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.set(kLong);
    replaced_once = false;
    platform::os().flock = [](int fd, int op) {
        if ((op & LOCK_EX) != 0 && !replaced_once) {
            // The other save runs now: its new file takes the name.
            replaced_once = true;
            if (!write_file("WWIV.INI.other", replacement) || rename("WWIV.INI.other", "WWIV.INI") != 0) return -1;
        }
        return real_os().flock(fd, op);
    };
    EXPECT_TRUE(ini.close());
    platform::reset_os();
    EXPECT_TRUE(replaced_once);
    const std::string now = slurp("WWIV.INI");
    EXPECT_NE(now.find(to), std::string::npos) << "the other save's change was lost";
    EXPECT_NE(now.find(kLong), std::string::npos);
}

// ---- byte order mark and CR-only line ends ----

TEST_F(Replace, ByteOrderMarkStaysAndHidesNoHeader) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string before, after;  // the file, and after storing kLong
        IniOpen opened;
    };
    const std::string sec = "[Candlyte]\r\n" + std::string(kShort) + "\r\nHEADER_STYLE        =1\r\n";
    const std::string sec_after = "[Candlyte]\r\n" + std::string(kLong) + "\r\nHEADER_STYLE        =1\r\n";
    const Case cases[] = {
        {"header on the first line", bom + sec + "\r\n[WWIV]\r\nX=1\r\n", bom + sec_after + "\r\n[WWIV]\r\nX=1\r\n",
         IniOpen::found},
        {"header further down", bom + "[WWIV]\r\nX=1\r\n\r\n" + sec, bom + "[WWIV]\r\nX=1\r\n\r\n" + sec_after,
         IniOpen::found},
        {"no section: appended once", bom + "[WWIV]\r\nX=1\r\n",
         bom + "[WWIV]\r\nX=1\r\n\r\n[Candlyte]\r\n" + kLong + "\r\nHEADER_STYLE        =1\r\n", IniOpen::created},
    };
    const char* const defaults[] = {kShort, "HEADER_STYLE        =1", nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(write_file("WWIV.INI", c.before));
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", defaults), c.opened);
        EXPECT_EQ(ini.get("ASCII_PATH"), "$");
        ini.set(kLong);
        ASSERT_TRUE(ini.close());
        EXPECT_EQ(slurp("WWIV.INI"), c.after);
        IniFile query;
        ASSERT_EQ(query.open_read_only("WWIV.INI", "Candlyte", defaults), IniOpen::found);
        EXPECT_EQ(query.get("ASCII_PATH"), std::strchr(kLong, '=') + 1);
    }
}

TEST_F(Replace, CrOnlyLineEndsAreRefusedAndNothingIsWritten) {
    const std::string files[] = {
        "[Candlyte]\rASCII_PATH          =$\r",
        "[WWIV]\rX=1\r\r[Candlyte]\rHEADER_STYLE        =2\r",
        "[WWIV]\rX=1\r",
        "\xEF\xBB\xBF[Candlyte]\rHEADER_STYLE        =2\r\x1a",
    };
    for (const std::string& text : files) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(write_file("WWIV.INI", text));
        IniFile ini;
        const IniOpened opened = ini.open("WWIV.INI", "Candlyte", kDefaults);
        EXPECT_EQ(opened, IniOpen::failed);
        EXPECT_EQ(opened.problem.what, IniProblem::What::cr_only);
        EXPECT_EQ(ini.entry_count(), 0);
        EXPECT_TRUE(ini.close());
        IniFile query;
        const IniOpened looked = query.open_read_only("WWIV.INI", "Candlyte", kDefaults);
        EXPECT_EQ(looked, IniOpen::failed);
        EXPECT_EQ(looked.problem.what, IniProblem::What::cr_only);
        EXPECT_EQ(slurp("WWIV.INI"), text);
        EXPECT_FALSE(exists("WWIV.INI-new"));
    }
    // A file that turned CR-only after it was loaded is not written either.
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\nHEADER_STYLE        =2\n"));
    IniFile ini;
    ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.set("HEADER_STYLE        =3");
    ASSERT_TRUE(write_file("WWIV.INI", "[Candlyte]\rHEADER_STYLE        =2\r"));
    EXPECT_FALSE(ini.close());
    EXPECT_EQ(slurp("WWIV.INI"), "[Candlyte]\rHEADER_STYLE        =2\r");
}

}  // namespace
#endif  // _WIN32

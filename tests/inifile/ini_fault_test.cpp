// SPDX-License-Identifier: Apache-2.0
// Failing and crashing saves: every system call of a save, one after the other, fails,
// is interrupted, comes back short, or never returns; afterwards the file holds its old
// or its new text byte for byte, and the result says which.
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include "tests/inifile/ini_support.h"
#include "tests/support/skip.h"

namespace {

using namespace ini_test;
using platform::real_os;

// ---- the fault table behind the seam ----

enum class Kind {
    error,       // the n-th call fails with `code`
    persistent,  // the n-th call and every later one fail with `code`
    interrupt,   // the n-th call that may be interrupted fails with EINTR
    short_io,    // the n-th call, if it reads or writes, moves only half of the bytes
    crash,       // the process ends at the n-th call
    torn,        // as crash, but a write first moves half of its bytes
};

constexpr int kCrashed = 42;

struct Plan {
    bool armed = false;
    Kind kind = Kind::error;
    int code = EIO;
    long at = 0;
    long calls = 0;
    long injected = 0;      // faults put in since the plan was set
    const char* last = "";  // the kind of call last faulted
};
Plan plan;

enum CallClass { plain, interruptible, reads, writes };

// Counts a call and says whether it is the one to fault. Crashes end the process here.
bool hit(CallClass c, const char* what) {
    if (!plan.armed) return false;
    ++plan.calls;
    const bool now = plan.kind == Kind::persistent ? plan.calls >= plan.at : plan.calls == plan.at;
    if (!now) return false;
    if (plan.kind == Kind::crash || (plan.kind == Kind::torn && c != writes)) _exit(kCrashed);
    if (plan.kind == Kind::interrupt && c == plain) return false;  // such calls are never interrupted
    if (plan.kind == Kind::short_io && c != reads && c != writes) return false;
    ++plan.injected;
    plan.last = what;
    return true;
}
int error_code() { return plan.kind == Kind::interrupt ? EINTR : plan.code; }
int fail() {
    errno = error_code();
    return -1;
}
size_t half(size_t n) { return n > 1 ? n / 2 : n; }

// Writes: short, torn (half, then the end of the process) or failed.
template <class Real>
ssize_t faulted_write(size_t n, Real real) {
    if (plan.kind == Kind::short_io) return real(half(n));
    if (plan.kind == Kind::torn) {
        real(half(n));
        _exit(kCrashed);
    }
    return fail();
}

void install_faults() {
    auto& o = platform::os();
    o.open = [](const char* p, int f, mode_t m) {
        return hit(interruptible, (f & O_CREAT) ? "create" : "open") ? fail() : real_os().open(p, f, m);
    };
    o.close = [](int fd) {
        const bool h = hit(plain, "close");
        const int r = real_os().close(fd);  // the descriptor goes even when close reports an error
        return h ? fail() : r;
    };
    o.read = [](int fd, void* b, size_t n) -> ssize_t {
        if (hit(reads, "read")) return plan.kind == Kind::short_io ? real_os().read(fd, b, half(n)) : fail();
        return real_os().read(fd, b, n);
    };
    o.pread = [](int fd, void* b, size_t n, off_t at) -> ssize_t {
        if (hit(reads, "pread")) return plan.kind == Kind::short_io ? real_os().pread(fd, b, half(n), at) : fail();
        return real_os().pread(fd, b, n, at);
    };
    o.write = [](int fd, const void* b, size_t n) -> ssize_t {
        if (hit(writes, "write")) return faulted_write(n, [&](size_t k) { return real_os().write(fd, b, k); });
        return real_os().write(fd, b, n);
    };
    o.pwrite = [](int fd, const void* b, size_t n, off_t at) -> ssize_t {
        if (hit(writes, "pwrite")) return faulted_write(n, [&](size_t k) { return real_os().pwrite(fd, b, k, at); });
        return real_os().pwrite(fd, b, n, at);
    };
    o.lseek = [](int fd, off_t off, int w) -> off_t {
        return hit(plain, "lseek") ? fail() : real_os().lseek(fd, off, w);
    };
    o.flock = [](int fd, int op) { return hit(interruptible, "flock") ? fail() : real_os().flock(fd, op); };
    o.ftruncate = [](int fd, off_t len) {
        return hit(interruptible, "ftruncate") ? fail() : real_os().ftruncate(fd, len);
    };
    o.fsync = [](int fd) { return hit(interruptible, "fsync") ? fail() : real_os().fsync(fd); };
    o.fallocate = [](int fd, off_t off, off_t len) {
        return hit(interruptible, "fallocate") ? error_code() : real_os().fallocate(fd, off, len);
    };
    o.fstat = [](int fd, struct stat* st) { return hit(plain, "fstat") ? fail() : real_os().fstat(fd, st); };
    o.stat = [](const char* p, struct stat* st) { return hit(plain, "stat") ? fail() : real_os().stat(p, st); };
    o.unlink = [](const char* p) { return hit(plain, "unlink") ? fail() : real_os().unlink(p); };
    o.rename = [](const char* a, const char* b) { return hit(plain, "rename") ? fail() : real_os().rename(a, b); };
    o.chdir = [](const char* p) { return hit(plain, "chdir") ? fail() : real_os().chdir(p); };
    o.getcwd = [](char* b, size_t n) -> char* {
        if (hit(plain, "getcwd")) return fail(), nullptr;
        return real_os().getcwd(b, n);
    };
    o.opendir = [](const char* p) -> DIR* {
        if (hit(plain, "opendir")) return fail(), nullptr;
        return real_os().opendir(p);
    };
    o.readdir = [](DIR * d) -> struct dirent* {
        if (hit(plain, "readdir")) return fail(), nullptr;
        return real_os().readdir(d);
    };
    o.closedir = [](DIR* d) {
        const bool h = hit(plain, "closedir");
        const int r = real_os().closedir(d);
        return h ? fail() : r;
    };
    o.flistxattr = [](int fd, char* l, size_t n) -> ssize_t {
        return hit(interruptible, "flistxattr") ? fail() : real_os().flistxattr(fd, l, n);
    };
    o.fgetxattr = [](int fd, const char* name, void* v, size_t n) -> ssize_t {
        return hit(interruptible, "fgetxattr") ? fail() : real_os().fgetxattr(fd, name, v, n);
    };
    o.fsetxattr = [](int fd, const char* name, const void* v, size_t n, int f) {
        return hit(interruptible, "fsetxattr") ? fail() : real_os().fsetxattr(fd, name, v, n, f);
    };
    o.fremovexattr = [](int fd, const char* name) {
        return hit(interruptible, "fremovexattr") ? fail() : real_os().fremovexattr(fd, name);
    };
}

void arm(Kind kind, int code, long at) {
    plan.kind = kind;
    plan.code = code;
    plan.at = at;
    plan.calls = 0;
    plan.armed = true;
}
void disarm() { plan.armed = false; }

struct Mode {
    const char* name;
    Kind kind;
    int code;
};
const Mode kModes[] = {
    {"ENOSPC", Kind::error, ENOSPC},
    {"EIO", Kind::error, EIO},
    {"EINTR", Kind::interrupt, EINTR},
    {"short", Kind::short_io, 0},
    {"EIO from then on", Kind::persistent, EIO},
};

long faults_in_saves = 0, faults_in_opens = 0, crash_points = 0;

// A host file with our section, and one save into it (which grows or shrinks the file).
struct SaveCase {
    const char* fixture;
    const char* eol;
    bool in_the_middle;
    const char* start_line;  // ASCII_PATH line in the file before the save
    const char* new_line;    // the line the save stores
    const char* eof_mark = "";  // Ctrl-Z bytes that end the file, as DOS editors leave
};
const char* const kShort = "ASCII_PATH          =$";
const char* const kLong =
    "ASCII_PATH          =C:\\WWIV\\GFILES\\A\\LONGER\\PATH\\FOR\\THE\\LISTINGS\\WRITTEN\\EACH\\DAY";
const char* const kSameLength = "ASCII_PATH          =#";
const SaveCase kSaves[] = {
    // The project's own host file, always there.
    {kOwnHost, "\n", false, kShort, kLong},          {kOwnHost, "\r\n", false, kLong, kShort},
    {kOwnHost, "\n", true, kLong, kShort},           {kOwnHost, "\r\n", true, kShort, kLong},
    {kOwnHost, "\n", true, kShort, kSameLength},
    {kOwnHost, "\r\n", false, kShort, kLong, "\x1a"}, {kOwnHost, "\n", true, kLong, kShort, "\x1a\x1a"},
    // The real ones, when they are given.
    {"wwiv-5x.ini", "\n", false, kShort, kLong},       {"wwiv-5x.ini", "\r\n", false, kLong, kShort},
    {"wwiv-500.ini", "\n", true, kLong, kShort},       {"wwiv-500.ini", "\r\n", true, kShort, kLong},
    {"wwiv-500.ini", "\n", true, kShort, kSameLength},
    {"wwiv-5x.ini", "\r\n", false, kShort, kLong, "\x1a"}, {"wwiv-500.ini", "\n", true, kLong, kShort, "\x1a\x1a"},
};

std::string file_with_section(const SaveCase& c, const char* ascii_line) {
    const std::string eol = c.eol;
    const std::string host = with_eol(fixture(c.fixture), eol);
    std::string section = "[Candlyte]" + eol + ascii_line + eol;
    for (int i = 1; i < kDefaultCount; ++i) section += std::string(kDefaults[i]) + eol;
    if (!c.in_the_middle) return host + eol + section + c.eof_mark;
    const size_t last = host.rfind(eol + "[") + eol.size();
    return host.substr(0, last) + section + eol + host.substr(last) + c.eof_mark;
}

// The two ways a save reaches the file: a new file renamed over it, or (the file has a
// second hard link, which a new file would cut off) a journalled rewrite in place.
struct Shape {
    const char* name;
    bool linked;
};
const Shape kShapes[] = {{"new file", false}, {"in place", true}};

// Writes the file's start text and gives it the shape's links.
bool start_file(const std::string& text, const Shape& shape) {
    unlink("WWIV.LNK");
    if (!write_file("WWIV.INI", text)) return false;
    return !shape.linked || link("WWIV.INI", "WWIV.LNK") == 0;
}

class Faults : public IniTest {
protected:
    void SetUp() override { install_faults(); }
    void TearDown() override { disarm(); }
};

// The same, once for each host file: the own one and each real one.
class FaultsOnHost : public Faults, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        if (!have_fixture(GetParam())) GTEST_SKIP() << kNoExtraFixtures;
        Faults::SetUp();
    }
    bool mine(const SaveCase& c) const { return std::strcmp(c.fixture, GetParam()) == 0; }
};

TEST_P(FaultsOnHost, EveryCallOfASaveFailsInTurn) {
    for (const SaveCase& c : kSaves) {
        if (!mine(c)) continue;
        const std::string old_text = file_with_section(c, c.start_line);
        const std::string new_text = file_with_section(c, c.new_line);
        for (const Shape& shape : kShapes)
        for (const Mode& m : kModes) {
            // Windows saves every file in place: a second link takes the same way again there,
            // and under wine each pass costs minutes.
            if (kOnWindows && shape.linked) continue;
            SCOPED_TRACE(std::string(c.fixture) + (c.eol[1] ? " crlf " : " lf ") + (c.eof_mark[0] ? "Ctrl-Z " : "") +
                         m.name + " " + shape.name);
            bool passed = false;
            for (long n = 1; n < 1000 && !passed; ++n) {
                SCOPED_TRACE(n);
                ASSERT_TRUE(start_file(old_text, shape));
                IniFile ini;
                ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
                ASSERT_EQ(ini.set(c.new_line), 1);
                plan.injected = 0;
                arm(m.kind, m.code, n);
                const bool saved = ini.close().ok;
                disarm();
                faults_in_saves += plan.injected;
                passed = plan.calls < n;  // the n-th call never came: the save ran clean
                const bool journal = exists("WWIV.INI-journal");
                std::string text = slurp("WWIV.INI");
                if (m.kind == Kind::persistent && journal) {
                    // The rollback failed too; the journal puts the old text back at the next open.
                    EXPECT_FALSE(saved);
                    IniFile again;
                    EXPECT_EQ(again.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
                    again.close();
                    text = slurp("WWIV.INI");
                } else {
                    EXPECT_FALSE(journal);
                }
                EXPECT_FALSE(exists("WWIV.INI-journal"));
                ASSERT_EQ(text, saved ? new_text : old_text);
                if (shape.linked) {
                    EXPECT_EQ(slurp("WWIV.LNK"), text);  // the links stay one file
                }
                // The new file goes with a failed save, unless removing it failed too; the next
                // save then removes it first.
                if (m.kind != Kind::persistent) {
                    EXPECT_FALSE(exists("WWIV.INI-new"));
                }
                if (m.kind == Kind::interrupt || m.kind == Kind::short_io || passed) {
                    EXPECT_TRUE(saved) << plan.last;
                }
            }
            EXPECT_TRUE(passed);
        }
    }
    std::printf("[ faults ] %ld faults injected into saves\n", faults_in_saves);
}

TEST_P(FaultsOnHost, EveryCallOfCreatingTheSectionFailsInTurn) {
    struct Start {
        const char* name;
        std::string text;  // empty: no file at all
    };
    const std::string host = fixture(GetParam());
    std::vector<Start> starts = {
        {"lf", host},
        {"crlf", to_crlf(host)},
        {"crlf, Ctrl-Z at the end", to_crlf(host) + "\x1a"},
    };
    if (GetParam() == std::string(kOwnHost)) starts.push_back({"no file", ""});
    for (const Start& s : starts) {
        // What a clean open leaves.
        if (!s.text.empty()) {
            ASSERT_TRUE(write_file("WWIV.INI", s.text));
        }
        {
            IniFile ini;
            ASSERT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
            ini.close();
        }
        const std::string new_text = slurp("WWIV.INI");
        for (const Mode& m : kModes) {
            SCOPED_TRACE(std::string(s.name) + " " + m.name);
            bool passed = false;
            for (long n = 1; n < 1000 && !passed; ++n) {
                SCOPED_TRACE(n);
                unlink("WWIV.INI");
                if (!s.text.empty()) {
                    ASSERT_TRUE(write_file("WWIV.INI", s.text));
                }
                IniFile ini;
                plan.injected = 0;
                plan.last = "";
                arm(m.kind, m.code, n);
                const IniOpen r = ini.open("WWIV.INI", "Candlyte", kDefaults).status;
                disarm();
                faults_in_opens += plan.injected;
                passed = plan.calls < n;
                if (m.kind == Kind::persistent && exists("WWIV.INI-journal")) {
                    EXPECT_EQ(r, IniOpen::failed);
                    IniFile again;
                    EXPECT_EQ(again.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::created);
                    again.close();
                    EXPECT_EQ(slurp("WWIV.INI"), new_text);  // rolled back, then created anew
                    ini.close();
                    continue;
                }
                EXPECT_FALSE(exists("WWIV.INI-journal"));
                if (r == IniOpen::created) {
                    EXPECT_EQ(slurp("WWIV.INI"), new_text);
                    EXPECT_EQ(ini.entry(12), kDefaults[12]);
                } else {
                    EXPECT_EQ(r, IniOpen::failed);
                    if (!s.text.empty()) {
                        EXPECT_EQ(slurp("WWIV.INI"), s.text);
                    } else if (exists("WWIV.INI")) {
                        // Only when even removing it failed: a start of the new file, which
                        // the next open completes.
                        EXPECT_EQ(m.kind, Kind::persistent);
                        const std::string part = slurp("WWIV.INI");
                        EXPECT_EQ(part, new_text.substr(0, part.size()));
                    }
                }
                // An interrupted create of a file that is not there yet is not retried by
                // the sharing-mode open (a missing file fails at once); every other
                // interruption is.
                if ((m.kind == Kind::interrupt && std::strcmp(plan.last, "create") != 0) || m.kind == Kind::short_io ||
                    passed) {
                    EXPECT_EQ(r, IniOpen::created) << plan.last;
                }
                ini.close();
            }
            EXPECT_TRUE(passed);
        }
        unlink("WWIV.INI");
    }
    std::printf("[ faults ] %ld faults injected into opens that create the section\n", faults_in_opens);
}

// ---- crashes: the save stops for good at each call in turn ----

// Runs `fn` in a child; its exit status, or kCrashed when the plan ended it.
int in_child(const std::function<int()>& fn) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Right after the crash, before anything recovers: replaced by a new file, the name holds the
// old or the new text for any reader, one that knows no journal too. Rewritten in place, the
// journal puts the old text back at the next open, and a query that may not write meanwhile
// reads the old text through it.
TEST_P(FaultsOnHost, CrashAtEveryStepOfASaveLeavesOldOrNewText) {
    SKIP_ON_WINDOWS("each crash is a forked child");
    for (const SaveCase& c : kSaves) {
        if (!mine(c)) continue;
        const std::string old_text = file_with_section(c, c.start_line);
        const std::string new_text = file_with_section(c, c.new_line);
        for (const Shape& shape : kShapes)
        for (Kind kind : {Kind::crash, Kind::torn}) {
            SCOPED_TRACE(std::string(c.fixture) + (c.eof_mark[0] ? " Ctrl-Z" : "") +
                         (kind == Kind::torn ? " torn " : " crash ") + shape.name);
            bool completed = false;
            for (long k = 1; k < 1000 && !completed; ++k) {
                SCOPED_TRACE(k);
                ASSERT_TRUE(start_file(old_text, shape));
                const int status = in_child([&] {
                    IniFile ini;
                    if (ini.open("WWIV.INI", "Candlyte", kDefaults) != IniOpen::found || ini.set(c.new_line) != 1) return 1;
                    arm(kind, 0, k);
                    return ini.close() ? 10 : 11;
                });
                ASSERT_TRUE(status == kCrashed || status == 10) << status;
                completed = status == 10;
                ++crash_points;
                const bool journal = exists("WWIV.INI-journal");
                const std::string seen = slurp("WWIV.INI");  // as a reader that knows no journal
                if (!shape.linked) {
                    EXPECT_FALSE(journal);
                    EXPECT_TRUE(seen == old_text || seen == new_text);
                } else if (journal) {
                    // A query that may not write reads the old text through the journal.
                    platform::os().open = [](const char* p, int f, mode_t m) {
                        if ((f & O_ACCMODE) != O_RDONLY) return errno = EACCES, -1;
                        return real_os().open(p, f, m);
                    };
                    IniFile query;
                    ASSERT_EQ(query.open_read_only("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
                    EXPECT_EQ(query.get("ASCII_PATH"), std::strchr(c.start_line, '=') + 1);
                    query.close();
                    install_faults();
                    EXPECT_EQ(slurp("WWIV.INI"), seen);
                    EXPECT_TRUE(exists("WWIV.INI-journal"));
                } else {
                    EXPECT_TRUE(seen == old_text || seen == new_text);
                }
                if (completed) {
                    EXPECT_EQ(seen, new_text);
                }
                IniFile again;  // the next run's open puts things right
                EXPECT_EQ(again.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
                again.close();
                EXPECT_FALSE(exists("WWIV.INI-journal"));
                const std::string text = slurp("WWIV.INI");
                if (journal)
                    EXPECT_EQ(text, old_text);
                else
                    EXPECT_EQ(text, seen);
                if (shape.linked) {
                    EXPECT_EQ(slurp("WWIV.LNK"), text);
                }
            }
            EXPECT_TRUE(completed);
        }
    }
    std::printf("[ faults ] %ld crash points tried in saves\n", crash_points);
}

// A crash while an earlier crash is being rolled back: the journal stays until the old
// text is whole again, so a later open finishes the job.
TEST_F(Faults, CrashDuringTheRollBack) {
    SKIP_ON_WINDOWS("each crash is a forked child");
    const SaveCase& c = kSaves[3];
    const std::string old_text = file_with_section(c, c.start_line);
    const std::string new_text = file_with_section(c, c.new_line);
    // Find a crash that leaves the file half rewritten.
    std::string broken, journal;
    for (long k = 1; k < 1000 && broken.empty(); ++k) {
        ASSERT_TRUE(start_file(old_text, kShapes[1]));  // only a rewrite in place has a journal
        const int status = in_child([&] {
            IniFile ini;
            ini.open("WWIV.INI", "Candlyte", kDefaults);
            ini.set(c.new_line);
            arm(Kind::torn, 0, k);
            return ini.close() ? 10 : 11;
        });
        ASSERT_NE(status, 10) << "no crash left the file half written";
        const std::string text = slurp("WWIV.INI");
        if (exists("WWIV.INI-journal") && text != old_text && text != new_text) {
            broken = text;
            journal = slurp("WWIV.INI-journal");
        }
    }
    ASSERT_FALSE(broken.empty());
    bool completed = false;
    long tried = 0;
    for (long m = 1; m < 1000 && !completed; ++m) {
        SCOPED_TRACE(m);
        ASSERT_TRUE(write_file("WWIV.INI", broken));
        ASSERT_TRUE(write_file("WWIV.INI-journal", journal));
        const int status = in_child([&] {
            IniFile ini;
            arm(Kind::torn, 0, m);
            const IniOpen r = ini.open("WWIV.INI", "Candlyte", kDefaults).status;
            return r == IniOpen::found ? 10 : 11;
        });
        ASSERT_TRUE(status == kCrashed || status == 10) << status;
        completed = status == 10;
        ++tried;
        if (!exists("WWIV.INI-journal")) {
            EXPECT_EQ(slurp("WWIV.INI"), old_text);
        }
        IniFile again;
        EXPECT_EQ(again.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        again.close();
        EXPECT_EQ(slurp("WWIV.INI"), old_text);
        EXPECT_FALSE(exists("WWIV.INI-journal"));
    }
    EXPECT_TRUE(completed);
    crash_points += tried;
    std::printf("[ faults ] %ld crash points tried in roll-backs\n", tried);
}

// Journals that do not belong to the file are removed, never applied.
TEST_F(Faults, ForeignOrIncompleteJournalIsNotApplied) {
    SKIP_ON_WINDOWS("the journals are made by forked children cut short");
    const SaveCase& c = kSaves[0];
    const std::string old_text = file_with_section(c, c.start_line);
    const std::string new_text = file_with_section(c, c.new_line);
    // A journal from a save cut short, kept for the cases below.
    std::string journal;
    for (long k = 1; k < 1000 && journal.empty(); ++k) {
        ASSERT_TRUE(start_file(old_text, kShapes[1]));  // only a rewrite in place has a journal
        in_child([&] {
            IniFile ini;
            ini.open("WWIV.INI", "Candlyte", kDefaults);
            ini.set(c.new_line);
            arm(Kind::torn, 0, k);
            return ini.close() ? 10 : 11;
        });
        if (exists("WWIV.INI-journal") && slurp("WWIV.INI") != old_text) journal = slurp("WWIV.INI-journal");
    }
    ASSERT_FALSE(journal.empty());
    struct Case {
        const char* name;
        std::string file, journal;
    };
    std::string edited_prefix = new_text;
    edited_prefix[1] = 'x';  // someone changed the text before the section since
    const Case cases[] = {
        {"incomplete", new_text, journal.substr(0, journal.size() - 3)},
        {"text before the section changed", edited_prefix, journal},
        {"not a journal", new_text, "garbage"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(write_file("WWIV.INI", k.file));
        ASSERT_TRUE(write_file("WWIV.INI-journal", k.journal));
        IniFile ini;
        EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
        ini.close();
        EXPECT_EQ(slurp("WWIV.INI"), k.file);
        EXPECT_FALSE(exists("WWIV.INI-journal"));
    }
    // The same file replaced by another one (a new inode): the journal is stale.
    ASSERT_TRUE(write_file("WWIV.INI.new", new_text));
    ASSERT_EQ(rename("WWIV.INI.new", "WWIV.INI"), 0);
    ASSERT_TRUE(write_file("WWIV.INI-journal", journal));
    IniFile ini;
    EXPECT_EQ(ini.open("WWIV.INI", "Candlyte", kDefaults), IniOpen::found);
    ini.close();
    EXPECT_EQ(slurp("WWIV.INI"), new_text);
    EXPECT_FALSE(exists("WWIV.INI-journal"));
}

INSTANTIATE_TEST_SUITE_P(HostFiles, FaultsOnHost, ::testing::Values(kOwnHost, "wwiv-5x.ini", "wwiv-500.ini"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return name_part(p.param); });

}  // namespace

// SPDX-License-Identifier: Apache-2.0
// Several processes saving their own sections of one file at once lose nothing.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "tests/inifile/ini_support.h"
#include "tests/support/skip.h"

namespace {

using namespace ini_test;

constexpr int kProcesses = 4;
constexpr int kRounds = 40;

struct Outcome {
    int last_saved = -1;  // the last round whose close() reported the section written
    int saves = 0;
};

// One process: open its section, store a new value, save; the file is shared with the rest.
Outcome run_node(int node) {
    platform::reset_clock();  // real waits, so the sharing retries really wait for the others
    Outcome o;
    const std::string name = "Node" + std::to_string(node);
    for (int round = 0; round < kRounds; ++round) {
        IniFile ini;
        if (ini.open("WWIV.INI", name.c_str(), nullptr) == IniOpen::failed) {
            ini.close();
            continue;  // held too long by the others; try again next round
        }
        const std::string line = "VALUE=" + std::to_string(node) + "-" + std::to_string(round);
        if (ini.set(line.c_str()) != 1) _exit(3);
        if (ini.close()) {
            o.last_saved = round;
            ++o.saves;
        }
    }
    return o;
}

class Contention : public IniTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Contention, EverySectionHoldsItsLastSavedValue) {
    SKIP_ON_WINDOWS("the savers are forked processes");
    if (!have_fixture(GetParam()) && *GetParam() != 0) GTEST_SKIP() << kNoExtraFixtures;
    const std::string start = *GetParam() != 0 ? fixture(GetParam()) : "";
    if (!start.empty()) {
        ASSERT_TRUE(write_file("WWIV.INI", start));
    }

    int pipes[kProcesses][2];
    pid_t pids[kProcesses];
    std::fflush(nullptr);
    for (int i = 0; i < kProcesses; ++i) {
        ASSERT_EQ(pipe(pipes[i]), 0);
        pids[i] = fork();
        ASSERT_GE(pids[i], 0);
        if (pids[i] == 0) {
            const Outcome o = run_node(i);
            const ssize_t w = write(pipes[i][1], &o, sizeof o);
            _exit(w == sizeof o ? 0 : 2);
        }
        close(pipes[i][1]);
    }
    Outcome outcomes[kProcesses];
    for (int i = 0; i < kProcesses; ++i) {
        int status = 0;
        ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(read(pipes[i][0], &outcomes[i], sizeof outcomes[i]), static_cast<ssize_t>(sizeof outcomes[i]));
        close(pipes[i][0]);
    }

    const std::string text = slurp("WWIV.INI");
    EXPECT_FALSE(exists("WWIV.INI-journal"));
    // The host's own text is untouched ahead of the sections the processes added.
    ASSERT_EQ(text.compare(0, start.size(), start), 0);

    int total = 0;
    for (int i = 0; i < kProcesses; ++i) {
        SCOPED_TRACE(i);
        const Outcome& o = outcomes[i];
        total += o.saves;
        ASSERT_GE(o.last_saved, 0) << "no save of this process got through";
        const std::string header = "[Node" + std::to_string(i) + "]";
        EXPECT_NE(text.find(header), std::string::npos);
        EXPECT_EQ(text.find(header), text.rfind(header));  // one section each
        IniFile ini;
        ASSERT_EQ(ini.open("WWIV.INI", ("Node" + std::to_string(i)).c_str(), nullptr), IniOpen::found);
        EXPECT_EQ(ini.get("VALUE"),
                     (std::to_string(i) + "-" + std::to_string(o.last_saved)).c_str());
        EXPECT_EQ(ini.find_key("VALUE"), 0);
        EXPECT_EQ(ini.entry_count(), 1);  // one line, never doubled
        ini.close();
    }
    // What follows the host's text is nothing but the processes' sections.
    std::istringstream rest(text.substr(start.size()));
    std::string line;
    int headers = 0, values = 0;
    while (std::getline(rest, line)) {
        if (line.rfind("[Node", 0) == 0) {
            ++headers;
        } else if (line.rfind("VALUE=", 0) == 0) {
            ++values;
        } else {
            EXPECT_TRUE(line.empty() || line[0] == ';') << line;
        }
    }
    EXPECT_EQ(headers, kProcesses);
    EXPECT_EQ(values, kProcesses);
    std::printf("[ contention ] %d saves by %d processes\n", total, kProcesses);
}

INSTANTIATE_TEST_SUITE_P(Starts, Contention, ::testing::Values(kOwnHost, "wwiv-5x.ini", ""),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return *p.param != 0 ? name_part(p.param) + "_host_file" : std::string("no_file");
                         });

}  // namespace

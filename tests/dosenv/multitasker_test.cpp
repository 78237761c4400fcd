// SPDX-License-Identifier: Apache-2.0
#include "dosenv/multitasker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Tests multitasker detection and time-slice release against faked DOS interrupts. SetUp points
// the hooks at lambdas that read the shared answers and log the int 2Fh and int 15h calls; a test
// changes an answer or the flags, runs the code, then checks the flags or the logs. All of this
// state is global, so SetUp starts it afresh and TearDown restores the hooks and clears the flags.
struct Answers {
    uint8_t dos_major = 5;
    bool vector = true;
    uint16_t ax1600 = 0x1600;
    uint8_t set_date_al = 0xFF;
};
Answers answers;
std::vector<uint16_t> int2f_calls, int15_calls;

class Multitasker : public ::testing::Test {
protected:
    void SetUp() override {
        answers = Answers{};
        int2f_calls.clear();
        int15_calls.clear();
        multitasker_flags = 0;
        auto& mi = multitasker_interrupts();
        mi.dos_version_major = [] { return answers.dos_major; };
        mi.int2f_vector_set = [] { return answers.vector; };
        mi.int2f = [](uint16_t ax) -> uint16_t {
            int2f_calls.push_back(ax);
            return ax == 0x1600 ? answers.ax1600 : ax;
        };
        mi.desqview_set_date = [] { return answers.set_date_al; };
        mi.int15 = [](uint16_t ax) { int15_calls.push_back(ax); };
    }
    void TearDown() override {
        reset_multitasker_interrupts();
        multitasker_flags = 0;
    }
};

TEST_F(Multitasker, WindowsCheckTakesAlOfTwoOrMoreWithAhBelow80h) {
    // AL counts as unsigned, so 0x0080 and 0x00FF pass, while AL of 0 or 1 fails. AH of 80h or
    // more fails whatever AL holds, as 0x8003 shows.
    const struct {
        uint16_t ax;
        bool windows;
    } cases[] = {{0x1600, false}, {0x1601, false}, {0x0003, true}, {0x0A03, true},
                 {0x0080, true},  {0x00FF, true},  {0x8003, false}, {0xFF03, false}, {0x0002, true}};
    for (const auto& c : cases) {
        // Detection only adds bits, so a hit from the previous case would otherwise remain.
        multitasker_flags = 0;
        answers.ax1600 = c.ax;
        detect_multitasker();
        EXPECT_EQ((multitasker_flags & kWindows) != 0, c.windows) << std::hex << c.ax;
    }
}

TEST_F(Multitasker, NullMultiplexVectorSkipsTheWindowsProbe) {
    answers.vector = false;
    answers.ax1600 = 0x0003;
    detect_multitasker();
    EXPECT_EQ(multitasker_flags, 0);
    EXPECT_TRUE(int2f_calls.empty());
}

TEST_F(Multitasker, Os2AndDesqviewProbes) {
    for (uint8_t v : {10, 20}) {
        multitasker_flags = 0;
        answers.dos_major = v;
        detect_multitasker();
        EXPECT_EQ(multitasker_flags, kOs2);
    }
    multitasker_flags = 0;
    answers.dos_major = 6;
    answers.set_date_al = 0x00;  // DESQview answers its installation check
    detect_multitasker();
    EXPECT_EQ(multitasker_flags, kDesqview);
}

TEST_F(Multitasker, DetectionOnlyAddsBits) {
    answers.dos_major = 20;
    detect_multitasker();
    // The second pass no longer sees OS/2, yet its bit must survive beside the new Windows one.
    answers.dos_major = 5;
    answers.ax1600 = 0x0003;
    detect_multitasker();
    EXPECT_EQ(multitasker_flags, kOs2 | kWindows);
}

// The flags are matched as one number, not bit by bit: 1 pauses through DESQview and 2 issues
// 1680h, but 3, with both bits set, does neither. Values 4 to 7 issue 1680h again, and anything
// above does nothing.
TEST_F(Multitasker, ReleaseDispatchesOnTheWholeFlagValue) {
    // flags -> expected int15 calls (DESQview pause) and int2f 1680h calls
    const struct {
        uint16_t flags;
        size_t int15, idle;
    } cases[] = {{0, 0, 0}, {1, 3, 0}, {2, 0, 1}, {3, 0, 0}, {4, 0, 1},
                 {5, 0, 1}, {6, 0, 1}, {7, 0, 1}, {8, 0, 0}, {0xFFFF, 0, 0}};
    for (const auto& c : cases) {
        int2f_calls.clear();
        int15_calls.clear();
        multitasker_flags = c.flags;
        release_timeslice();
        EXPECT_EQ(int15_calls.size(), c.int15) << c.flags;
        EXPECT_EQ(int2f_calls.size(), c.idle) << c.flags;
        if (c.int15 == 3) {
            EXPECT_EQ(int15_calls, (std::vector<uint16_t>{0x101A, 0x1000, 0x1025}));
        }
        if (c.idle == 1) {
            EXPECT_EQ(int2f_calls[0], 0x1680);
        }
    }
}

// Runs without the fixture, so the default hooks answer here instead of the fakes.
TEST(MultitaskerLinux, NobodyAnswersOnLinux) {
    multitasker_flags = 0;
    detect_multitasker();
    EXPECT_EQ(multitasker_flags, 0);
}

}  // namespace

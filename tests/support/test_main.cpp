// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// /INSTALL on a native 5.x tree looks for a DOS emulator on PATH. The tests find the same one
// on every machine, whether DOSBox is installed or not: a stand-in named dosbox, first on
// PATH, which does nothing. Tests that need no emulator, or the real one, say so themselves.
class StandInEmulator : public ::testing::Environment {
public:
    void SetUp() override {
#ifndef _WIN32
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/candlyte-emulator-XXXXXX";
        if (mkdtemp(dir.data()) == nullptr) return;
        dir_ = dir;
        const std::string file = dir_ + "/dosbox";
        if (FILE* f = std::fopen(file.c_str(), "w")) {
            std::fputs("#!/bin/sh\nexit 0\n", f);
            std::fclose(f);
            chmod(file.c_str(), 0755);
        }
        const char* path = std::getenv("PATH");
        setenv("PATH", (dir_ + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        setenv("CANDLYTE_TEST_EMULATOR", file.c_str(), 1);
#endif
    }
    void TearDown() override {
        if (dir_.empty()) return;
        unlink((dir_ + "/dosbox").c_str());
        rmdir(dir_.c_str());
    }

private:
    std::string dir_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new StandInEmulator);
    return RUN_ALL_TESTS();
}

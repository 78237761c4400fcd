// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// /INSTALL on a native 5.x tree looks for a DOS emulator on PATH. The tests find the same one
// on every machine, whether DOSBox is installed or not: a stand-in named dosbox, first on
// PATH, which does nothing. Tests that need no emulator, or the real one, say so themselves.
// Windows looks for none: there the stand-in is a batch file the tests give as --emulator.
class StandInEmulator : public ::testing::Environment {
public:
    void SetUp() override {
#ifdef _WIN32
        std::error_code ec;
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path(ec) / ("candlyte-emulator-" + std::to_string(getpid()));
        if (ec || !std::filesystem::create_directories(dir, ec)) return;
        dir_ = dir.string();
        const std::string file = (dir / "dosbox.bat").string();
        if (FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fputs("@EXIT /B 0\r\n", f);
            std::fclose(f);
        }
        setenv("CANDLYTE_TEST_EMULATOR", file.c_str(), 1);
#else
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
        // The program reads the drive map of the user's own DOSBox or dosemu2 from the home
        // directory: the tests' is one without any.
        home_ = dir_ + "/home";
        mkdir(home_.c_str(), 0755);
        setenv("HOME", home_.c_str(), 1);
#endif
    }
    void TearDown() override {
        if (dir_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::string dir_, home_;
};

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new StandInEmulator);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: Apache-2.0
// Arbitrary CONFIG.DAT and USER.LST bytes through the whole start-up sequence, with an editor
// stage that only closes the section. The input is split at its first 0xFF 0xFE pair: before
// it CONFIG.DAT, after it USER.LST.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/startup.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tests/support/files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InFuzzScratch here;
    static bool once = [] {
        platform::clock().delay_ms = [](unsigned) {};
        return true;
    }();
    (void)once;
    const std::string in(reinterpret_cast<const char*>(data), size);
    const size_t split = in.find("\xFF\xFE");
    const std::string config = in.substr(0, split);
    const std::string users = split == std::string::npos ? std::string() : in.substr(split + 2);
    if (!write_file("CONFIG.DAT", config) || !write_file("USER.LST", users)) std::abort();
    // The data directory text usually names nothing; give the common ones a file too.
    write_file("WWIV.INI", "[WWIV]\nX=1\n");

    std::string out;
    platform::set_console_capture(&out);
    const int code = run_startup("C:\\BBS\\CANDLYTE.EXE",
                                 [](SettingsSession& session, const HostConfig& c, const HostUserRecord& u) {
                                     // Touch every field the editor would read.
                                     volatile size_t n = c.sysop_name().size() + c.gfiles_dir().size();
                                     (void)n;
                                     volatile int b = u.birth_day() + u.birth_month() + u.birth_year();
                                     (void)b;
                                     return session.finish() ? 0 : 1;
                                 });
    platform::set_console_capture(nullptr);
    if (code != 0 && code != 1) std::abort();
    return 0;
}

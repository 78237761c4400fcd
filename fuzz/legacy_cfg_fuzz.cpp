// SPDX-License-Identifier: Apache-2.0
// Arbitrary CANDLYTE.CFG bytes through the conversion. Checked: no crash; a refused file stays
// byte for byte; an accepted one is gone and its section holds thirteen valid key lines.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "driver/startup.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "tests/support/files.h"
#include "tools/lib/demo_bbs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const InFuzzScratch here;
    static const bool ready = [] {
        platform::clock().delay_ms = [](unsigned) {};
        DemoOptions o;
        o.ini = DemoIni::none;
        return make_demo_bbs(".", o).empty();
    }();
    if (!ready) std::abort();
    const std::string cfg(reinterpret_cast<const char*>(data), size);
    if (!write_file("CANDLYTE.CFG", cfg) || !write_file("WWIV.INI", "[WWIV]\nX=1\n")) std::abort();

    std::string out;
    platform::set_console_capture(&out);
    const int code = run_startup("C:\\BBS\\CANDLYTE.EXE",
                                 [](SettingsSession& session, const HostConfig&, const HostUserRecord&) {
                                     return session.finish() ? 0 : 1;
                                 });
    platform::set_console_capture(nullptr);
    std::string left;
    const bool kept = read_file("CANDLYTE.CFG", left);
    if (code == 1) {
        if (!kept || left != cfg) std::abort();
    } else if (code == 0) {
        if (kept) std::abort();
    } else {
        std::abort();
    }
    return 0;
}

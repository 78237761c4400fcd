// SPDX-License-Identifier: Apache-2.0
// Time and waiting, behind a seam so tests count the waits of a retry loop exactly and
// never sleep.
#pragma once

#include <ctime>

namespace platform {

struct ClockCalls {
    void (*delay_ms)(unsigned ms);   // a real sleep of at least `ms` milliseconds
    std::time_t (*now)();            // the system's current time
};

ClockCalls& clock();
void reset_clock();

inline void delay_ms(unsigned ms) { clock().delay_ms(ms); }
inline std::time_t now() { return clock().now(); }

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "platform/clock.h"

#include "platform/robust_io.h"

namespace platform {
namespace {

// Serves the clock seam from one table of two function pointers, which reset_clock() sets back to
// the system's sleep and time.
void real_delay(unsigned ms) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    // The remainder keeps tv_nsec below one second: 1500 ms gives 1 s and 500000000 ns.
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    robust_sleep(ts);
}

std::time_t real_now() { return std::time(nullptr); }

ClockCalls current = {real_delay, real_now};

}  // namespace

ClockCalls& clock() { return current; }
void reset_clock() { current = {real_delay, real_now}; }

}  // namespace platform

#include "platform/clock.h"

#include <cerrno>

namespace platform {
namespace {

void real_delay(unsigned ms) {
    struct timespec ts;
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

std::time_t real_now() { return std::time(nullptr); }

ClockCalls current = {real_delay, real_now};

}  // namespace

ClockCalls& clock() { return current; }
void reset_clock() { current = {real_delay, real_now}; }

}  // namespace platform

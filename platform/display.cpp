// SPDX-License-Identifier: Apache-2.0
#include "platform/display.h"

namespace platform {
namespace {
// Holds the display in force without owning it: replacing it deletes nothing.
Display* current = nullptr;
}
Display* display() { return current; }
void set_display(Display* d) { current = d; }
}  // namespace platform

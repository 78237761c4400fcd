// SPDX-License-Identifier: Apache-2.0
// The console display's part in giving the console back: what the guard of signals.h calls
// first on every way out (the normal end, exit(), an uncaught exception, a console control
// event), before it puts the saved input modes back.
#pragma once

namespace platform {

void set_console_give_back(void (*give_back)());

}  // namespace platform

// SPDX-License-Identifier: Apache-2.0
#include "platform/system_help.h"

namespace platform {

// Kept by hand: a variable newly read with getenv must be added here too.
const char* help_environment() { return "CANDLYTE_DRIVE_X, CANDLYTE_CHARSET, ESCDELAY, NO_COLOR, TERM"; }

// A string literal, valid for the whole run and not to be freed.
const char* help_manual() { return "See candlyte-config(1) for the files it reads and writes."; }

}  // namespace platform

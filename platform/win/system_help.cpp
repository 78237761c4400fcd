// SPDX-License-Identifier: Apache-2.0
// The console reads no terminal type and no escape delay: only what the program itself
// reads is listed. The manual comes as text in the zip, there being no man on Windows.
#include "platform/system_help.h"

namespace platform {

const char* help_environment() { return "CANDLYTE_DRIVE_X, CANDLYTE_CHARSET, NO_COLOR"; }

const char* help_manual() {
    return "See candlyte-config.txt, the manual that came in the zip with this program (beside README.txt), for "
           "the files it reads and writes.";
}

}  // namespace platform

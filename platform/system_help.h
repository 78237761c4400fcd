// SPDX-License-Identifier: Apache-2.0
// What the usage page says that differs between the systems: the environment variables the
// program reads there, and where its manual is.
#pragma once

namespace platform {

// The environment variables that mean something on this system, in the usage page's words
// ("CANDLYTE_DRIVE_X, CANDLYTE_CHARSET, NO_COLOR").
const char* help_environment();

// The sentence that points to the manual: the man page on Linux, the text in the zip on
// Windows.
const char* help_manual();

}  // namespace platform

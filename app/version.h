// SPDX-License-Identifier: Apache-2.0
// The program's version, one number for the package, --version and the man page; the build
// generates candlyte_version.h from the project's version in CMakeLists.txt.
#pragma once

#include "candlyte_version.h"

inline constexpr const char* kCandlyteVersion = CANDLYTE_VERSION;

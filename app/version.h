// The program's version, one number for the package, --version and the man page; the build
// sets it from the project's version.
#pragma once

#ifndef CANDLYTE_VERSION
#define CANDLYTE_VERSION "1.04"
#endif

inline constexpr const char* kCandlyteVersion = CANDLYTE_VERSION;

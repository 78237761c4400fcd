// SPDX-License-Identifier: Apache-2.0
// Inputs kept outside the repository: the real host INI files, an extra round-trip and
// fault-injection input when $CANDLYTE_EXTRA_FIXTURES names a folder holding `host-ini/`.
// Tests that need them skip with kNoExtraFixtures when it is unset; everything else runs on
// the repository's own fixtures.
#pragma once

#include <string>

inline constexpr const char* kNoExtraFixtures = "no real host INI files: CANDLYTE_EXTRA_FIXTURES is not set";

// $CANDLYTE_EXTRA_FIXTURES/host-ini, or "" when the variable is unset or empty.
std::string extra_host_ini_dir();

// $CANDLYTE_EXTRA_FIXTURES/host-ini/NAME, or "" when the variable is unset or empty.
std::string extra_host_ini(const std::string& name);

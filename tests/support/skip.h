// SPDX-License-Identifier: Apache-2.0
// Skipping a test where the system lacks what it needs, with the reason in the output.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(why) GTEST_SKIP() << "not on Windows: " << why
#else
#define SKIP_ON_WINDOWS(why) static_cast<void>(0)
#endif

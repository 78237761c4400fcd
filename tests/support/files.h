// SPDX-License-Identifier: Apache-2.0
// Whole-file helpers for tests, fuzzers and benchmarks (they live with the demo maker, which
// needs them too).
#pragma once

#include "tools/lib/files.h"

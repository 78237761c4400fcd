// SPDX-License-Identifier: Apache-2.0
// Google Benchmark for the parts that fit a micro-benchmark: a loop in this process.
#pragma once

#include <functional>
#include <string>

namespace bench {

// Runs `body` as one benchmark (5 repetitions of at least 0.2 s each) and returns the
// median real time of one call, in seconds; 0 if it could not run.
double micro_seconds(const std::string& name, const std::function<void()>& body);

}  // namespace bench

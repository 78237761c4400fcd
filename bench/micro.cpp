// SPDX-License-Identifier: Apache-2.0
#include "bench/micro.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace bench {
namespace {

// Keeps the median of the repetitions instead of printing a report of its own.
class MedianReporter : public benchmark::BenchmarkReporter {
public:
    // True lets the run go on; false would stop it before the first benchmark.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The time is per iteration in the benchmark's own unit. micro_seconds sets
            // nanoseconds, so 250 becomes 2.5e-7 s; another unit there needs another factor here.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") seconds = r.GetAdjustedRealTime() * 1e-9;
        }
    }
    double seconds = 0;
};

}  // namespace

double micro_seconds(const std::string& name, const std::function<void()>& body) {
    benchmark::ClearRegisteredBenchmarks();
    benchmark::RegisterBenchmark(name.c_str(),
                                 [&body](benchmark::State& state) {
                                     // The reference to body is good only during this call, which
                                     // is why the registration is cleared again before returning.
                                     for (auto _ : state) body();
                                 })
        ->Unit(benchmark::kNanosecond)
        ->MinTime(0.2)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    return reporter.seconds;
}

}  // namespace bench

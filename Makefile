# The two commands: `make demo` and `make check`. See README.md.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build/normal
ASAN := build/asan
DEMO := build/demo-bbs

.PHONY: all demo check deps build build-asan test test-asan bench fuzz-build fuzz-check fuzz-long clean
FUZZ := build/fuzz
FUZZ_SECONDS ?= 8

all: build

deps:
	@tools/ensure-packages.sh check

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DCANDLYTE_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# Each libFuzzer target runs for FUZZ_SECONDS on a scratch copy of its committed seed corpus.
fuzz-build:
	@tools/ensure-packages.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

fuzz-check: fuzz-build
	@tools/run-fuzzers.sh $(FUZZ)/fuzz $(FUZZ_SECONDS)

fuzz-long: fuzz-build
	@tools/run-fuzzers.sh $(FUZZ)/fuzz 600

# `make bench`: the benchmarks (not part of `make check`); the table is also written to
# build/bench/results.md. See bench/README.md.
BENCH := build/bench
bench:
	@tools/ensure-packages.sh bench
	@cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS) --target candlyte-bench
	@CANDLYTE_BENCH_OUT=$(BENCH)/results.md $(BENCH)/bench/candlyte-bench

check: test test-asan fuzz-check
	@echo "make check: all tests passed, normally and under AddressSanitizer and UndefinedBehaviorSanitizer"

demo: build
	@rm -rf $(DEMO)
	@$(BUILD)/make-demo-bbs $(DEMO)
	@cd $(DEMO) && ../../$(BUILD)/candlyte-config; echo "candlyte-config ended with exit code $$?"

clean:
	rm -rf build

# SPDX-License-Identifier: Apache-2.0
# The two commands: `make demo` and `make check`. See README.md.
SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build/normal
CHECK := build/check
ASAN := build/asan
FUZZ := build/fuzz
BENCH := build/bench
PKG := build/package
DEMO := build/demo-bbs
FUZZ_SECONDS ?= 8
PREFIX ?= /usr/local
WINDOWS := build/windows/release
WINDOWS_CHECK := build/windows/check
# Real host files, when a folder of them stands beside the clone (as in CI), are extra test
# input; without them those cases are skipped.
ifeq ($(origin CANDLYTE_EXTRA_FIXTURES),undefined)
  ifneq ($(wildcard ../shared/fixtures/host-ini),)
    export CANDLYTE_EXTRA_FIXTURES := $(abspath ../shared/fixtures)
  endif
endif

.PHONY: all demo check build deps build-check build-asan test test-asan bench fuzz-build fuzz-check fuzz-long \
        install package clean windows check-windows check-host

all: build

# The user's build: warnings on, not fatal; the tests too when GoogleTest is installed.
build:
	@tools/ensure-packages.sh demo
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_WERROR=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Only the program and the demo maker, so it needs only a compiler, CMake and terminfo.
demo:
	@tools/ensure-packages.sh demo
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_WERROR=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target candlyte-config make-demo-bbs
	@rm -rf $(DEMO)
	@$(BUILD)/make-demo-bbs $(DEMO)
	@cd $(DEMO) && ../../$(BUILD)/candlyte-config; echo "candlyte-config ended with exit code $$?"

# The test builds: warnings are errors, and there must be tests to run.
deps:
	@tools/ensure-packages.sh check

build-check: deps
	@cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_WERROR=ON >/dev/null
	@cmake --build $(CHECK) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=Debug -DCANDLYTE_SANITIZE=ON -DCANDLYTE_WERROR=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)

test: build-check
	@cd $(CHECK) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-asan: build-asan
	@cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

# Each libFuzzer target runs for FUZZ_SECONDS on a scratch copy of its committed seed corpus.
fuzz-build:
	@tools/ensure-packages.sh fuzz
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_FUZZ=ON \
	  -DCANDLYTE_WERROR=ON >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target $(patsubst fuzz/%.cpp,%,$(wildcard fuzz/*_fuzz.cpp))

fuzz-check: fuzz-build
	@tools/run-fuzzers.sh $(FUZZ)/fuzz $(FUZZ_SECONDS)

fuzz-long: fuzz-build
	@tools/run-fuzzers.sh $(FUZZ)/fuzz 600

check: test test-asan fuzz-check
	@echo "make check: all tests passed, normally and under AddressSanitizer and UndefinedBehaviorSanitizer"

# `make check-host HOST_SRC=<the host's source> HOST_BIN=<its built bbs, wwivconfig, wwivutil>`:
# the program on the real host BBS (not part of `make check`; the host is built by hand, as its
# own instructions say). HOST_FLAGS=--hand-logon checks only the host's side of the logons.
check-host:
	@if [ -z "$(HOST_SRC)" ] || [ -z "$(HOST_BIN)" ]; then \
	  echo "make check-host: give HOST_SRC=<the host's source> HOST_BIN=<its bbs, wwivconfig, wwivutil>" >&2; exit 2; fi
	@tools/ensure-packages.sh host
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_WERROR=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target candlyte-config host-caller
	@tools/check-host.sh $(HOST_FLAGS) "$(HOST_SRC)" "$(HOST_BIN)" $(BUILD)

# `make bench`: the benchmarks (not part of `make check`); the table is also written to
# build/bench/results.md. See bench/README.md.
bench:
	@tools/ensure-packages.sh bench
	@cmake -S . -B $(BENCH) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS) --target candlyte-bench
	@CANDLYTE_BENCH_OUT=$(BENCH)/results.md $(BENCH)/bench/candlyte-bench

# `make install PREFIX=/opt/candlyte` (DESTDIR is honoured too): the program, its man page,
# the README and the licence, from the user's build.
install:
	@tools/ensure-packages.sh demo
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCANDLYTE_WERROR=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target candlyte-config candlyte-docs
	@cmake --install $(BUILD) --prefix $(PREFIX) --strip

# `make package`: the Debian package and a .tar.gz of the same files, built as Debian builds
# packages (its hardening flags, no build type of CMake's own), and the Windows .zip.
package:
	@tools/ensure-packages.sh package
	@cmake -S . -B $(PKG) -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCANDLYTE_WERROR=OFF \
	  -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) \
	    $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
	  >/dev/null
	@cmake --build $(PKG) -j $(JOBS) --target candlyte-config candlyte-docs
	@cd $(PKG) && cpack >/dev/null
	@ls -1 $(PKG)/*.deb $(PKG)/*.tar.gz
	@tools/ensure-packages.sh windows
	@tools/package-windows.sh build/windows/package $(PKG) $(JOBS) $(PKG)/man/candlyte-config.1

# `make windows`: candlyte-config.exe, cross-built with MinGW-w64 (see README.md, Windows).
windows:
	@tools/ensure-packages.sh windows
	@cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF -DCANDLYTE_WERROR=OFF >/dev/null
	@cmake --build $(WINDOWS) -j $(JOBS) --target candlyte-config
	@ls -1 $(WINDOWS)/candlyte-config.exe

# `make check-windows`: the test suite under wine, then the .exe end to end in tmux.
check-windows:
	@tools/ensure-packages.sh windows
	@tools/check-windows.sh $(WINDOWS_CHECK) $(JOBS)

clean:
	rm -rf build

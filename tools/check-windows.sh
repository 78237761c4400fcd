#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# `make check-windows`: cross-builds the program and its tests for Windows (warnings are
# errors), runs the tests through ctest under wine, then the .exe end to end in tmux
# (tools/windows-e2e.sh), then checks the zip's texts (tools/windows-texts.sh). The wine
# prefix is the build's own, made once; its server is kept running for the whole check and
# stopped on every way out.
# Usage: tools/check-windows.sh BUILD_DIR JOBS
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows/check}
jobs=${2:-2}
export WINEPREFIX=$PWD/build/windows/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
trap 'exit 130' INT TERM HUP

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Making the wine prefix $WINEPREFIX ..."
  mkdir -p "$WINEPREFIX"
  # Bounded, so that a prefix that hangs fails the check instead of eating CI's time.
  timeout 600 tools/wine-run.sh wineboot -i >/dev/null 2>&1 || { echo "check-windows: wineboot failed" >&2; exit 1; }
  timeout 600 wineserver -w || { echo "check-windows: the new prefix did not settle" >&2; exit 1; }
fi
# A server that stays for the whole check (one is already running when a check runs again).
wineserver -p >/dev/null 2>&1 || true
# One program first: the first start in a prefix sets it up, and tests started beside it
# were seen to hang.
timeout 120 tools/wine-run.sh cmd /c exit 0 >/dev/null 2>&1 || true

# The extra host files, named as the Windows programs see the build machine's files.
if [ -n "${CANDLYTE_EXTRA_FIXTURES:-}" ] && [ "${CANDLYTE_EXTRA_FIXTURES:0:1}" = / ]; then
  export CANDLYTE_EXTRA_FIXTURES="Z:$CANDLYTE_EXTRA_FIXTURES"
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCANDLYTE_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
# A test is tried once more when it fails: a wine process was seen, rarely, to end before
# its first line while many start at once. A test that fails twice fails the check.
(cd "$build" && ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 120 --repeat until-pass:2)
tools/windows-e2e.sh "$build"
# The zip's texts, made from this build's manual page as `make package` makes them, and checked.
tools/windows-texts.sh "$build/zip-texts" "$build/man/candlyte-config.1"
echo "windows-texts: README.txt, LICENSE.txt and candlyte-config.txt of the zip read well"
echo "make check-windows: all tests passed under wine"

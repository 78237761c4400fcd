#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The Windows package of `make package`: candlyte-config-<version>-windows-x86_64.zip with the
# .exe, a README for Windows sysops, the licence and the manual as plain text, in one folder to
# unpack into a BBS directory. The texts (tools/windows-texts.sh) get CR LF line ends and fit
# an 80-column console, as Notepad and the console show them.
# Usage: tools/package-windows.sh CROSS_BUILD_DIR OUTPUT_DIR JOBS MAN_PAGE
# (MAN_PAGE: the finished page of the Linux build, the same text on both systems)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
out=$2
jobs=${3:-2}
man=$4
version=$(sed -n 's/^project(candlyte_config VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=candlyte-config-$version-windows-x86_64
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DCANDLYTE_WERROR=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target candlyte-config
stage=$(mkdir -p "$out" && cd "$out" && pwd)/windows-zip
rm -rf "$stage" "$out/$name.zip"
mkdir -p "$stage/$name"
x86_64-w64-mingw32-strip -o "$stage/$name/candlyte-config.exe" "$build/candlyte-config.exe"
# The README for a Windows sysop, the licence and the manual, checked before they are zipped.
tools/windows-texts.sh "$stage/$name" "$man"
(cd "$stage" && cmake -E tar cf "../$name.zip" --format=zip "$name")
rm -rf "$stage"
echo "$out/$name.zip"

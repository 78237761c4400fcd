#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The text files of the Windows zip, written into OUT_DIR and checked as Notepad and an
# 80-column console show them (tools/check-windows-texts.sh):
#   README.txt           packaging/windows-readme.txt.in, for a Windows sysop
#   LICENSE.txt          the licence
#   candlyte-config.txt  the manual page as man shows it: its tables through tbl, without
#                        bold and underline (no overstrikes, no escapes: grotty -cbou), runs
#                        of blank lines made one
# all with CR LF line ends.
# Usage: tools/windows-texts.sh OUT_DIR MAN_PAGE
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?output directory}
man=${2:?the finished man page}
version=$(sed -n 's/^project(candlyte_config VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
mkdir -p "$out"
crlf() { sed 's/\r*$/\r/'; }
sed "s/@VERSION@/$version/g" packaging/windows-readme.txt.in | crlf >"$out/README.txt"
crlf <LICENSE >"$out/LICENSE.txt"
GROFF_NO_SGR=1 groff -t -man -Tascii -P-cbou "$man" | cat -s | crlf >"$out/candlyte-config.txt"
tools/check-windows-texts.sh "$out/README.txt" "$out/LICENSE.txt" "$out/candlyte-config.txt"

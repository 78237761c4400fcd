#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The text files of the Windows zip, written into OUT_DIR and checked as Notepad and an
# 80-column console show them (tools/check-windows-texts.sh):
#   README.txt           packaging/windows-readme.txt.in, for a Windows sysop
#   LICENSE.txt          the licence, and the full text of the Apache License
#                        (packaging/Apache-2.0.txt) after it, where the Linux
#                        texts point to the system's copy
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
{
  sed '/^On Debian systems/{N;s/.*/The full text of the License follows below./}' LICENSE
  printf '\n\n'
  cat packaging/Apache-2.0.txt
} | crlf >"$out/LICENSE.txt"
if grep -q common-licenses "$out/LICENSE.txt" || ! grep -q 'TERMS AND CONDITIONS FOR USE' "$out/LICENSE.txt"; then
  echo "windows-texts: LICENSE.txt points to a Debian path or lacks the licence's full text" >&2
  exit 1
fi
GROFF_NO_SGR=1 groff -t -man -Tascii -P-cbou "$man" | cat -s | crlf >"$out/candlyte-config.txt"
tools/check-windows-texts.sh "$out/README.txt" "$out/LICENSE.txt" "$out/candlyte-config.txt"

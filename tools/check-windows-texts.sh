#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Checks the text files of the Windows zip as Notepad and an 80-column console show them:
# every line ends in CR LF; no line is longer than 79 characters; the bytes are ASCII, or
# UTF-8 after a byte order mark; no tabs, backspaces or escapes; no markup left of the
# manual's tables (T{, T}, a format line such as "l lx l.") or of Markdown (links, pictures,
# code fences); the program's name not split at its hyphen. Prints what is wrong, one line
# each, and fails when anything is.
# Usage: tools/check-windows-texts.sh FILE...
set -euo pipefail
export LC_ALL=C
status=0
bad() {
  echo "check-windows-texts: $1: $2" >&2
  status=1
}
for f in "$@"; do
  if [ ! -s "$f" ]; then
    bad "$f" "missing or empty"
    continue
  fi
  bom=0
  [ "$(head -c 3 "$f" | od -An -tx1 | tr -d ' \n')" = efbbbf ] && bom=1
  # Line ends: an LF without its CR, a CR without its LF, or a last line without an end.
  n=$(awk 'BEGIN { RS = "\n" } { if (substr($0, length($0), 1) != "\r") n++; else if (index(substr($0, 1, length($0) - 1), "\r")) n++ } END { print n + 0 }' "$f")
  [ "$n" -eq 0 ] || bad "$f" "$n lines do not end in CR LF"
  [ "$(tail -c 2 "$f" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || bad "$f" "the last line has no CR LF"
  # Widths, counted in characters (a UTF-8 sequence is one).
  long=$(awk -v bom="$bom" '{
      line = $0; sub(/\r$/, "", line)
      if (NR == 1 && bom) line = substr(line, 4)
      gsub(/[\200-\277]/, "", line)
      if (length(line) > 79) printf "line %d is %d characters long\n", NR, length(line)
    }' "$f")
  [ -z "$long" ] || bad "$f" "$(echo "$long" | wc -l) lines over 79 characters, the first: $(echo "$long" | head -1)"
  # Bytes: ASCII without control characters but CR and LF; after a byte order mark, UTF-8.
  if [ "$bom" -eq 0 ] && grep -q $'[\x80-\xff]' "$f"; then
    bad "$f" "bytes outside ASCII and no byte order mark (line $(grep -n $'[\x80-\xff]' "$f" | head -1 | cut -d: -f1))"
  fi
  if [ "$bom" -eq 1 ] && ! tail -c +4 "$f" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
    bad "$f" "not UTF-8 after its byte order mark"
  fi
  if grep -q $'[\x01-\x09\x0b\x0c\x0e-\x1f\x7f]' "$f"; then
    bad "$f" "control characters (tab, backspace, escape...) at line $(grep -n $'[\x01-\x09\x0b\x0c\x0e-\x1f\x7f]' "$f" | head -1 | cut -d: -f1)"
  fi
  # Markup nobody should read.
  if grep -qE 'T\{|T\}' "$f"; then bad "$f" "table markup T{ or T} at line $(grep -nE 'T\{|T\}' "$f" | head -1 | cut -d: -f1)"; fi
  if grep -qE $'^ *[lcrn]x?( +[lcrnsa]x?)*\\.( |\r?$)' "$f"; then
    bad "$f" "a table's format line at line $(grep -nE $'^ *[lcrn]x?( +[lcrnsa]x?)*\\.( |\r?$)' "$f" | head -1 | cut -d: -f1)"
  fi
  if grep -qE '\]\(|^ *```|!\[' "$f"; then bad "$f" "Markdown links, pictures or code fences"; fi
  # The program's name split at its hyphen, which a sysop cannot type as it stands.
  if grep -qE $'candlyte-\r?$' "$f"; then
    bad "$f" "the name candlyte-config split over two lines at line $(grep -nE $'candlyte-\r?$' "$f" | head -1 | cut -d: -f1)"
  fi
done
exit $status

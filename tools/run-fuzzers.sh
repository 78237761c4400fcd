#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# run-fuzzers.sh BIN_DIR SECONDS: runs every fuzz target in BIN_DIR for SECONDS each, on a
# scratch copy of its seed corpus (fuzz/corpus/<target>), and prints the executions reached.
set -euo pipefail
bin=$(cd "$1" && pwd)
secs=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for t in "$bin"/*_fuzz; do
  name=$(basename "$t")
  work=$(mktemp -d)
  mkdir -p "$work/corpus"
  cp -r "$root/fuzz/corpus/$name/." "$work/corpus/" 2>/dev/null || true
  # The target's scratch directory goes in $work too, so nothing stays behind.
  if ! (cd "$work" && TMPDIR="$work" "$t" -max_total_time="$secs" -max_len=20000 -print_final_stats=1 "$work/corpus" >"$work/log" 2>&1); then
    echo "fuzz: $name FAILED"; tail -n 40 "$work/log"; status=1
  else
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' || echo '?')
    echo "fuzz: $name ok, $runs executions in ${secs}s"
  fi
  rm -rf "$work"
done
exit $status

#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Renders the pictures in the README from the program's own screen: runs the editor on the demo
# BBS with a key list, dumps the cells and renders them with ansilove.
# Usage: tools/make-screenshots.sh [BUILD_DIR]   (default build/normal)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/normal}" && pwd)
bash "$root/tools/ensure-packages.sh" pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/make-demo-bbs" "$work/bbs" >/dev/null
mkdir -p "$root/docs/images"
shot() {  # name keys
  (cd "$work/bbs" && "$build/screen-shot" "$2" "$work/$1.bin")
  ansilove -q -c 80 -o "$root/docs/images/$1.png" "$work/$1.bin" >/dev/null
  echo "docs/images/$1.png"
}
shot editor ""
shot today-options "Down Down Down Enter Down"
shot colours "Down Down Enter 'GFILES' Enter Up Up Up Enter"

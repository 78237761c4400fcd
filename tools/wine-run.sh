#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs one Windows program under wine: the build's own prefix (WINEPREFIX, by default
# build/windows/wine beside this script), no debug chatter, and the 64-bit loader, which
# Debian does not put on PATH.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wine}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || command -v wine)
exec "$loader" "$@"

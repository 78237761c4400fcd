#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes sure the Debian packages a make target needs are installed: installs them with
# apt-get when running as root, otherwise prints the exact line to run and stops. Once they
# are there it only looks (dpkg-query), so a build never calls apt-get again.
# Usage: tools/ensure-packages.sh demo|check|fuzz|bench|package|pictures|windows|host
set -euo pipefail
# What building the program needs at all: `make demo`, `make build` and `make install`.
packages=(cmake make g++ libncurses-dev)
case "${1:-check}" in
  demo) ;;
  # dosbox: the end-to-end run of the logon command a 5.x BBS on Linux is given; acl and attr:
  # the tests of a save that keeps a file's ACL and attributes.
  check) packages+=(libgtest-dev libgmock-dev tmux luit dosbox acl attr procps) ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  bench) packages+=(libbenchmark-dev tmux crudini nano dosbox) ;;
  package) packages+=(dpkg-dev file) ;;
  pictures) packages+=(ansilove) ;;
  # `make check-host`: the host's wwivconfig unpacks its data with unzip; DOSBox runs the lister.
  host) packages+=(tmux dosbox unzip) ;;
  # The cross build for Windows and wine to run it: GoogleTest comes as source to build.
  windows) packages+=(g++-mingw-w64-x86-64-posix wine64 wine googletest tmux groff-base) ;;
  *) echo "ensure-packages.sh: unknown package set '$1'" >&2; exit 2 ;;
esac
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "Not a Debian system: make sure these (or your system's equivalents) are installed: ${packages[*]}"
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]} ..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

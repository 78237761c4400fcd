#!/usr/bin/env bash
# Makes sure the Debian packages the build and the tests need are installed: installs them
# with apt-get when running as root, otherwise prints the exact line to run and stops.
set -euo pipefail
packages=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux)
case "${1:-check}" in
  check) packages+=(luit) ;;
  bench) packages+=(crudini nano) ;;
  fuzz) packages+=(clang libclang-rt-14-dev) ;;
  pictures) packages+=(ansilove) ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing ${missing[*]} ..."
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null || true
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi

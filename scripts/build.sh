#!/usr/bin/env bash
# Shared by ./start and ./test: installs the Debian packages the build needs
# when any is missing, then configures and builds (only what changed).
#   scripts/build.sh BUILD_DIR [extra cmake arguments...]
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# clang-14 and libclang-rt-14-dev build the fuzz targets (scripts/fuzz.sh);
# libtomlplusplus-dev reads and writes the menu file's text form (dormek/).
packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libvterm-dev clang-14 libclang-rt-14-dev
          libtomlplusplus-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

build_dir="$1"
shift
cmake -S "$top" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" >/dev/null

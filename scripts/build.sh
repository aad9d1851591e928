#!/usr/bin/env bash
# Shared by ./start, ./test and scripts/fuzz.sh: installs the Debian packages
# of the sets asked for (scripts/packages.txt) when any is missing, then
# configures and builds (only what changed).
#   scripts/build.sh [--for SET[,SET...]] BUILD_DIR [extra cmake arguments...]
# Without --for: run,test, what a build with the default options (tests and
# benchmarks on) needs.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

sets="run,test"
if [ "${1:-}" = "--for" ]; then
  sets="$2"
  shift 2
fi

packages=()
for set in ${sets//,/ }; do
  line="$(grep -E "^$set[[:space:]]" "$top/scripts/packages.txt" || true)"
  if [ -z "$line" ]; then
    echo "build.sh: no package set \"$set\" in scripts/packages.txt" >&2
    exit 2
  fi
  read -r -a words <<<"$line"
  packages+=("${words[@]:1}")
done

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

#!/usr/bin/env bash
# Builds the Debian package of the checkout (CPack's DEB generator, set up in
# packaging/CMakeLists.txt) and prints its path. The programs are the ones
# ./start builds and runs, in the same build directory and with the same
# options (no tests, no benchmarks); what building the package needs besides
# (dpkg-shlibdeps for its Depends: the "package" set of scripts/packages.txt)
# is installed first when missing.
#   scripts/package.sh     -> build/package/dormek_VERSION_ARCH.deb
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/build.sh" --for run,package "$top/build" -DDORMEK_TESTS=OFF -DDORMEK_BENCH=OFF
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! cpack --config "$top/build/CPackConfig.cmake" -B "$top/build/package" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$log"

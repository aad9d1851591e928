#!/usr/bin/env bash
# The fuzzing round of ./test: builds the libFuzzer targets (tests/fuzz/)
# with clang in their own build directory, writes their seed corpora and runs
# every target for a short while, all at once. Fails when a target finds a
# crash, a sanitizer report, a leak or a broken promise of the code under
# test; the input that did it is kept in BUILD_DIR/fuzz-artifacts and the
# target's log in BUILD_DIR/fuzz-TARGET.log. The corpora grow in the build
# directory from run to run.
#   scripts/fuzz.sh BUILD_DIR    (DORMEK_FUZZ_SECONDS: time per target, 15)
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"
seconds="${DORMEK_FUZZ_SECONDS:-15}"
targets=(converter menu_file menu_text)

"$top/scripts/build.sh" --for run,fuzz "$build_dir" -DDORMEK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++-14

corpus="$build_dir/fuzz-corpus"
artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"
"$build_dir/bin/fuzz_seeds" "$corpus"

pids=()
for t in "${targets[@]}"; do
  "$build_dir/bin/${t}_fuzz" -max_total_time="$seconds" -timeout=10 -max_len=16384 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/$t-" "$corpus/$t" >"$build_dir/fuzz-$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "fuzz $t: $(grep -E '^(#[0-9]+|Done)' "$build_dir/fuzz-$t.log" | tail -n 1)" >&2
  else
    echo "fuzz $t: FAILED (log: $build_dir/fuzz-$t.log)" >&2
    tail -n 40 "$build_dir/fuzz-$t.log" >&2
    failed=1
  fi
done
exit "$failed"

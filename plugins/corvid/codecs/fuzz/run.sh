#!/usr/bin/env bash
# Builds the codec fuzz targets with clang in build-fuzz and runs each for its share of
# SECONDS_TOTAL (60 by default), starting from the committed seeds.
set -euo pipefail
total=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
build=$root/build-fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DOSTRA_FUZZ=ON -DOSTRA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target codec_fuzzers

targets=()
for src in "$here"/*_fuzz.cpp; do
  targets+=("$(basename "$src" .cpp)")
done
share=$(( total / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

status=0
for t in "${targets[@]}"; do
  corpus=$build/fuzz-corpus/$t
  artifacts=$build/fuzz-artifacts
  mkdir -p "$corpus" "$artifacts"
  echo "== $t: ${share}s"
  if ! "$build/bin/$t" -max_total_time="$share" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$t-" "$corpus" "$here/seeds/$t" >"$build/$t.log" 2>&1; then
    echo "fuzzer $t failed; see $build/$t.log and $artifacts" >&2
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "$build/$t.log" || true
done
exit $status

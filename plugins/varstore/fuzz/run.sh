#!/usr/bin/env bash
# Builds the fuzz targets of the variable stores with clang in build-fuzz/ and runs each for its
# share of SECONDS_TOTAL (60 by default), on the committed seeds and on seeds made afresh.
#   plugins/varstore/fuzz/run.sh [SECONDS_TOTAL]
set -euo pipefail
total=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build="$root/build-fuzz"
targets=(scalar_readers array_reader bundle_validation sheafer_reads document_reads)

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DOSTRA_FUZZ=ON -DOSTRA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target varstore_fuzz_seeds "${targets[@]/#/fuzz_varstore_}"

export ASAN_OPTIONS=detect_leaks=1
"$build/bin/varstore_fuzz_seeds" "$build/varstore-seeds" >/dev/null
share=$(( total / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
status=0
for t in "${targets[@]}"; do
  work="$build/varstore-corpus/$t"
  mkdir -p "$work" "$build/varstore-seeds/$t"
  echo "== fuzz_varstore_$t for ${share}s"
  (cd "$build" && "$build/bin/fuzz_varstore_$t" -max_total_time="$share" -timeout=10 \
     -rss_limit_mb=2048 -print_final_stats=1 "$work" "$here/corpus/$t" "$build/varstore-seeds/$t" \
     2>&1 | grep -E "^(Done [0-9]+ runs|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)|==[0-9]+==ERROR|SUMMARY|Test unit written)" ) \
    || true
  if ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* >/dev/null 2>&1; then
    echo "!! fuzz_varstore_$t found a fault; the input is in $build"
    status=1
  fi
done
exit $status

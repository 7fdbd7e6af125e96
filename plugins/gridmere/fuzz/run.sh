#!/usr/bin/env bash
# Builds the settings reader's fuzz target with clang in build-fuzz/ and runs it for SECONDS
# (60 by default) on the committed seeds.
#   plugins/gridmere/fuzz/run.sh [SECONDS]
set -euo pipefail
total=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DOSTRA_FUZZ=ON -DOSTRA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_gridmere_settings_reader

export ASAN_OPTIONS=detect_leaks=1
work="$build/gridmere-corpus/settings_reader"
mkdir -p "$work"
echo "== fuzz_gridmere_settings_reader for ${total}s"
(cd "$build" && "$build/bin/fuzz_gridmere_settings_reader" -max_total_time="$total" -timeout=10 \
   -rss_limit_mb=2048 -print_final_stats=1 "$work" "$here/corpus/settings_reader" 2>&1 \
   | grep -E "^(Done [0-9]+ runs|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)|==[0-9]+==ERROR|SUMMARY|Test unit written)") \
  || true
if ls "$build"/crash-* "$build"/leak-* "$build"/timeout-* >/dev/null 2>&1; then
  echo "!! fuzz_gridmere_settings_reader found a fault; the input is in $build"
  exit 1
fi

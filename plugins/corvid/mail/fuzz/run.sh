#!/usr/bin/env bash
# Builds the message reader's fuzz target with clang in build-fuzz and runs it for SECONDS
# (60 by default), starting from the committed seeds.
set -euo pipefail
total=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
build=$root/build-fuzz

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DOSTRA_FUZZ=ON -DOSTRA_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target mail_fuzzers

t=message_reader_fuzz
corpus=$build/fuzz-corpus/$t
artifacts=$build/fuzz-artifacts
mkdir -p "$corpus" "$artifacts"
echo "== $t: ${total}s"
status=0
if ! "$build/bin/$t" -max_total_time="$total" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$t-" "$corpus" "$here/seeds/$t" >"$build/$t.log" 2>&1; then
  echo "fuzzer $t failed; see $build/$t.log and $artifacts" >&2
  status=1
fi
grep -E "^stat::number_of_executed_units|^#[0-9]+ +DONE" "$build/$t.log" || true
exit $status

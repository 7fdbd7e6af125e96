#!/usr/bin/env bash
# Whole-process comparison, as a user would run the programs:
#   - reading a dBASE III table of 10,000, 100,000 and 1,000,000 records, with and without a
#     memo field, into host arrays through Bytewell's table commands, beside python3-dbfread
#     (both) and a small C reader on shapelib's library (plain records; shapelib reads no memos);
#   - a loop of 1,000,000 iterations with an arithmetic and a text append, beside python3 and awk.
# Each time is the best of REPEAT runs (5 by default). Ratios are ours / the peer's: below 1 is
# faster than the peer.
#
#   bench/compare/compare.sh [BUILD_DIR]     (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
ostra=$build/bin/ostra
repeat=${REPEAT:-5}
python=/usr/bin/python3  # the system's python3, where python3-dbfread is installed
work=$(mktemp -d /tmp/ostra-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

[ -x "$ostra" ] || { echo "no $ostra: build first (make build)" >&2; exit 1; }
reader=$build/bin/bench_shapelib_read
if [ ! -x "$reader" ]; then
  reader=""
  if cc -O2 -o "$work/shapelib_read" "$here/shapelib_read.c" -lshp 2>/dev/null; then
    reader=$work/shapelib_read
  fi
fi
have_dbfread=1
$python -c "import dbfread" 2>/dev/null || have_dbfread=0

# best SECONDS of running "$@" repeat times, output to /dev/null
best() {
  local best="" t0 t1 t
  for _ in $(seq "$repeat"); do
    t0=$(date +%s.%N)
    "$@" > /dev/null || { echo "failed: $*" >&2; exit 1; }
    t1=$(date +%s.%N)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%.4f' "$best"
}

per() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.3f", t * 1000000 / n }'; }  # us each
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The host script that reads every record of TABLE (Windows path) into arrays, 32,767 a command.
read_script() {
  cat <<OST
var path: text
path := "C:$(echo "$1" | sed 's|/|\\\\\\\\|g')"
var ref: integer
ref := Bytewell.OpenReadOnly(path; "")
var updated: date
var records: longint
var count: integer
array fn: text[0]
array ft: text[0]
array fw: integer[0]
array fd: integer[0]
e := Bytewell.ReadTableHeader(ref; updated; records; count; fn; ft; fw; fd)
array fields: integer[count]
array arrays: text[count]
array names: text[0]
array amounts: real[0]
array days: date[0]
array flags: boolean[0]
array counts: longint[0]
array notes: text[0]
i := 1
while i <= count
  fields[i] := i
  i := i + 1
end
arrays[1] := "names"
arrays[2] := "amounts"
arrays[3] := "days"
arrays[4] := "flags"
arrays[5] := "counts"
if count = 6
  arrays[6] := "notes"
end
first := 1
read := 0
while first <= records
  e := Bytewell.RecordsToArrays(ref; first; first + 32766; fields; arrays)
  if e <> 0
    print("error " & e)
  end
  read := read + size(names)
  first := first + 32767
end
Bytewell.Close(ref)
print(read)
OST
}

cat > "$work/read_with_dbfread.py" <<'PY'
import sys
from dbfread import DBF
n = 0
for record in DBF(sys.argv[1]):
    n += 1
print(n)
PY

printf '%-22s %9s %10s %9s   %-16s %10s %9s %7s\n' "dBASE read" records "ours s" "us/rec" peer "peer s" "us/rec" ratio
for kind in memo plain; do
  for n in 10000 100000 1000000; do
    table=$work/$kind$n.dbf
    $python "$here/make_dbf.py" "$table" "$n" $([ $kind = memo ] && echo --memos)
    read_script "$table" > "$work/read$kind$n.ost"
    got=$("$ostra" "$work/read$kind$n.ost")
    [ "$got" = "$n" ] || { echo "the host read $got of $n records" >&2; exit 1; }
    ours=$(best "$ostra" "$work/read$kind$n.ost")
    label="with memos"
    [ $kind = plain ] && label="plain"
    if [ $have_dbfread = 1 ]; then
      peer=$(best $python "$work/read_with_dbfread.py" "$table")
      printf '%-22s %9d %10s %9s   %-16s %10s %9s %7s\n' "$label" "$n" "$ours" "$(per "$ours" "$n")" \
        "python3-dbfread" "$peer" "$(per "$peer" "$n")" "$(ratio "$ours" "$peer")"
    fi
    if [ $kind = plain ] && [ -n "$reader" ]; then
      peer=$(best "$reader" "$table")
      printf '%-22s %9d %10s %9s   %-16s %10s %9s %7s\n' "$label" "$n" "$ours" "$(per "$ours" "$n")" \
        "shapelib C" "$peer" "$(per "$peer" "$n")" "$(ratio "$ours" "$peer")"
    fi
    rm -f "$table" "${table%.dbf}.dbt"
  done
done

echo
cat > "$work/loop.ost" <<'OST'
i := 0
t := ""
while i < 1000000
  i := i + 1
  t := "n" & i
end
print(t)
OST
cat > "$work/loop.py" <<'PY'
i = 0
t = ""
while i < 1000000:
    i = i + 1
    t = "n" + str(i)
print(t)
PY
cat > "$work/loop.awk" <<'AWK'
BEGIN { i = 0; t = ""; while (i < 1000000) { i = i + 1; t = "n" i }; print t }
AWK
ours=$(best "$ostra" "$work/loop.ost")
py=$(best $python "$work/loop.py")
aw=$(best awk -f "$work/loop.awk")
printf '%-40s %10s\n' "loop of 1,000,000 (ours)" "$ours s"
printf '%-40s %10s   ratio %s\n' "python3" "$py s" "$(ratio "$ours" "$py")"
printf '%-40s %10s   ratio %s\n' "awk" "$aw s" "$(ratio "$ours" "$aw")"

#!/usr/bin/env bash
# The query window's "View/Edit Data" on a 1,000,000-row SQLite table against the sqlite3
# shell printing the same table, each a whole process (offscreen window):
#  1. first rows: ours until the grid has painted its first rows, against
#     `sqlite3 db "select * from t1m limit 100"`;
#  2. to the end: ours scrolling the grid to the last row, block by block as a user drags
#     the scroll bar down, against `sqlite3 db "select * from t1m"` printing every row.
# Min and median wall time, peak memory (/usr/bin/time), ratio ours/peer of the medians.
# Our program also says how many rows it had read when the first rows showed.
#
#   bench/querywindow.sh             BENCH_RUNS=n repetitions (default 3)
# The database is made once in BENCH_DIR (default /tmp/vk-bench-query).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${BENCH_RUNS:-3}
work=${BENCH_DIR:-/tmp/vk-bench-query}
mkdir -p "$work"

build=$root/build-release
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vk_bench_querywindow >/dev/null
ours=$build/bench/vk_bench_querywindow
export QT_QPA_PLATFORM=offscreen

db=$work/million.db
if [ ! -s "$db" ]; then
  sqlite3 "$db" "create table t1m (id integer primary key, name text, amount real, created text);
    with recursive s(i) as (select 1 union all select i + 1 from s where i < 1000000)
    insert into t1m select i, 'name ' || i, i * 1.25, '2024-01-31 12:00:00' from s;"
fi

timed() {  # timed CMD...: "seconds peakKB" in $work/time.out
  local t0=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/mem.out" "$@" >/dev/null 2>"$work/err.out" \
    || { cat "$work/err.out" >&2; echo "FAILED: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$work/mem.out")" > "$work/time.out"
}
summary() {  # summary TIMES PEAKS: "min median peakKB"
  printf '%s\n' $1 | sort -g | awk -v m="$(printf '%s\n' $2 | sort -g | tail -1)" \
    '{a[NR]=$1} END {printf "%.4f %.4f %d\n", a[1], a[int((NR+1)/2)], m}'
}
pair() {  # pair CASE "OURS" "PEER": in turn, $runs times each
  local ot="" om="" pt="" pm="" i t m
  for ((i = 0; i < runs; i++)); do
    eval "timed $2"; read -r t m < "$work/time.out"; ot+=" $t"; om+=" $m"
    eval "timed $3"; read -r t m < "$work/time.out"; pt+=" $t"; pm+=" $m"
  done
  read -r omin omed omem <<< "$(summary "$ot" "$om")"; read -r pmin pmed pmem <<< "$(summary "$pt" "$pm")"
  printf '%-22s ours min %7.3fs med %7.3fs peak %7d KB | peer min %7.3fs med %7.3fs peak %7d KB | ratio %.2f\n' \
    "$1" "$omin" "$omed" "$omem" "$pmin" "$pmed" "$pmem" "$(awk -v a="$omed" -v b="$pmed" 'BEGIN{print (b>0)?a/b:0}')"
}

echo "vk_bench_querywindow against sqlite3 $(sqlite3 --version | cut -d' ' -f1), $runs runs each"
"$ours" first "$db" t1m 2>&1 >/dev/null
last=$("$ours" scroll "$db" t1m 2>"$work/scroll.err")
cat "$work/scroll.err"
[ "$last" = 1000000 ] || { echo "MISMATCH: the grid's last row is '$last', not 1000000" >&2; exit 1; }
pair "first rows of 1M" "'$ours' first '$db' t1m" "sqlite3 '$db' 'select * from t1m limit 100'"
pair "scroll to end of 1M" "'$ours' scroll '$db' t1m" "sqlite3 '$db' 'select * from t1m'"

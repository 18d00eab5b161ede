#!/usr/bin/env bash
# The query window's "View/Edit Data" on a 1,000,000-row SQLite table against the sqlite3
# shell printing the same table, each a whole process (offscreen window):
#  1. first rows: ours until the grid has painted its first rows, against
#     `sqlite3 db "select * from t1m limit 100"`;
#  2. to the end: ours scrolling the grid to the last row, block by block as a user drags
#     the scroll bar down, against `sqlite3 db "select * from t1m"` printing every row.
# Min and median wall time, peak memory (/usr/bin/time), ratios ours/peer of the medians
# and of the minimums.
#  3. first rows in the running program: what a user of our program waits for, from the
#     View/Edit Data command (window made, query run) to the first rows painted, timed
#     inside the process (start-up of Qt left out), against the shell's whole run; and
#     from the same command to the record count in the status bar, against the shell's
#     "select count(*)". The program prepares its query windows once it is idle after
#     showing its main window; "cold" is a click before that.
#  4. main window paint: the main window's first paint, and when after it (and how long
#     at most in one step) the query windows are prepared.
# Our program also says how many rows it had read when the first rows showed.
#
#   bench/querywindow.sh             BENCH_RUNS=n repetitions (default 3)
# The database is made once in BENCH_DIR (default /tmp/vk-bench-query).
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_init /tmp/vk-bench-query
bench_build vk_bench_querywindow
ours=$build/bench/vk_bench_querywindow
export QT_QPA_PLATFORM=offscreen

db=$work/million.db
if [ ! -s "$db" ]; then
  sqlite3 "$db" "create table t1m (id integer primary key, name text, amount real, created text);
    with recursive s(i) as (select 1 union all select i + 1 from s where i < 1000000)
    insert into t1m select i, 'name ' || i, i * 1.25, '2024-01-31 12:00:00' from s;"
fi

echo "vk_bench_querywindow against sqlite3 $(sqlite3 --version | cut -d' ' -f1), $runs runs each"
"$ours" cold "$db" t1m 2>&1 >/dev/null
last=$("$ours" scroll "$db" t1m 2>"$work/scroll.err")
cat "$work/scroll.err"
[ "$last" = 1000000 ] || { echo "MISMATCH: the grid's last row is '$last', not 1000000" >&2; exit 1; }
o=("$ours" cold "$db" t1m); p=(sqlite3 "$db" "select * from t1m limit 100")
pair "first rows of 1M" : o p
o=("$ours" scroll "$db" t1m); p=(sqlite3 "$db" "select * from t1m")
pair "scroll to end of 1M" : o p

in_process() {  # label, our times, peer times (seconds)
  local omin omed pmin pmed
  read -r omin omed _ <<< "$(summary "$2" "0")"; read -r pmin pmed _ <<< "$(summary "$3" "0")"
  printf '%-28s ours min %7.4fs med %7.4fs (in process)      | peer min %7.4fs med %7.4fs (whole run)   | ratio med %.2f min %.2f\n' \
    "$1" "$omin" "$omed" "$pmin" "$pmed" \
    "$(awk -v a="$omed" -v b="$pmed" 'BEGIN{print (b>0)?a/b:0}')" "$(awk -v a="$omin" -v b="$pmin" 'BEGIN{print (b>0)?a/b:0}')"
}
peer_run() { local t0=$EPOCHREALTIME; "$@" >/dev/null; awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }'; }

if wanted "first rows in process"; then
  # The count is asked after the first rows are painted: its text shows later, beside the
  # shell's own count.
  ot="" pt="" oc="" pc="" ok=""
  for ((i = 0; i < runs; i++)); do
    out=$("$ours" cold "$db" t1m 2>&1 >/dev/null)
    ms=$(sed -n 's/^first rows shown after \([0-9.]*\) ms.*/\1/p' <<< "$out")
    [ -n "$ms" ] || { echo "FAILED: no time to the first rows: $out" >&2; exit 1; }
    ok+=" $(awk -v m="$ms" 'BEGIN { printf "%.4f", m / 1000 }')"
    out=$("$ours" count "$db" t1m 2>&1 >/dev/null)
    ms=$(sed -n 's/^first rows shown after \([0-9.]*\) ms.*/\1/p' <<< "$out")
    cms=$(sed -n 's/^record count shown after \([0-9.]*\) ms: 1000000 records.*/\1/p' <<< "$out")
    [ -n "$ms" ] && [ -n "$cms" ] || { echo "FAILED: no time to the first rows or the count: $out" >&2; exit 1; }
    ot+=" $(awk -v m="$ms" 'BEGIN { printf "%.4f", m / 1000 }')"
    oc+=" $(awk -v m="$cms" 'BEGIN { printf "%.4f", m / 1000 }')"
    pt+=" $(peer_run sqlite3 "$db" "select * from t1m limit 100")"
    pc+=" $(peer_run sqlite3 "$db" "select count(*) from t1m")"
  done
  in_process "first rows in process" "$ot" "$pt"
  in_process "first rows, cold" "$ok" "$pt"
  in_process "count shown in process" "$oc" "$pc"
fi

if wanted "main window paint"; then
  # The query windows are prepared after the main window's first paint, never before it.
  for ((i = 0; i < runs; i++)); do
    "$ours" main 2>&1 >/dev/null | grep '^main window' || { echo "FAILED: main window mode" >&2; exit 1; }
  done
fi

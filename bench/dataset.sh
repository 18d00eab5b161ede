#!/usr/bin/env bash
# The editable dataset of the query window against the shells a user would use instead.
#  1. Time to the first 100 rows of a 1,000,000-row table: ours (connect, open the whole
#     table as "select * from t", print 100 rows) against `sqlite3 db "select ... limit 100"`
#     and `psql -c "select ... limit 100"`, each a whole process; min and median wall time,
#     peak memory, ratio ours/peer of the medians. The rows printed are compared once.
#  2. Scrolling end to end through 1,000 values of 4 MB as a grid shows them, and through the
#     1,000,000 rows: time and peak memory (no peer).
#
#   bench/dataset.sh                 BENCH_RUNS=n repetitions of case 1 (default 5)
#   BENCH_BLOB_ROWS=100 bench/dataset.sh    fewer large values, for a quick look
# PostgreSQL comes from PG_HOST etc. when set (scripts/services.sh), else the script starts
# its own server. Data sets are made once in BENCH_DIR (default /tmp/vk-bench-dataset).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
runs=${BENCH_RUNS:-5}
blob_rows=${BENCH_BLOB_ROWS:-1000}
work=${BENCH_DIR:-/tmp/vk-bench-dataset}
mkdir -p "$work"

build=$root/build-release
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vk_bench_dataset >/dev/null
ours=$build/bench/vk_bench_dataset

if [ -z "${PG_HOST:-}" ]; then
  export SVC_DIR=$work/svc
  bash "$root/scripts/services.sh" stop postgres >/dev/null 2>&1 || true
  bash "$root/scripts/services.sh" start postgres >/dev/null
  trap 'bash "$root/scripts/services.sh" stop postgres >/dev/null 2>&1' EXIT
  set -a; . "$SVC_DIR/env"; set +a
fi
export PGPASSWORD=$PG_PASSWORD
pg=(-X -q -h "$PG_HOST" -p "$PG_PORT" -U "$PG_USER" -d "$PG_DB")

# ---------------------------------------------------------------- data sets
db=$work/million.db
if [ ! -s "$db" ]; then
  sqlite3 "$db" "create table t1m (id integer primary key, name text, amount real, created text);
    with recursive s(i) as (select 1 union all select i + 1 from s where i < 1000000)
    insert into t1m select i, 'name ' || i, i * 1.25, '2024-01-31 12:00:00' from s;"
fi
if [ "$(psql "${pg[@]}" -At -c "select count(*) from pg_tables where tablename = 't1m'")" != 1 ]; then
  psql "${pg[@]}" -v ON_ERROR_STOP=1 -c "create table t1m (id integer primary key, name text, amount real, created timestamp);
    insert into t1m select i, 'name ' || i, i * 1.25, '2024-01-31 12:00:00' from generate_series(1, 1000000) i;
    analyze t1m;"
fi
blobs=$work/blobs.db
if [ ! -s "$blobs" ] || [ "$(sqlite3 "$blobs" 'select count(*) from b4m')" != "$blob_rows" ]; then
  rm -f "$blobs"; "$ours" fill SQLite "$blobs" b4m "$blob_rows" 4194304
fi
if [ "$(psql "${pg[@]}" -At -c "select count(*) from pg_tables where tablename = 'b4m'")" != 1 ] ||
   [ "$(psql "${pg[@]}" -At -c 'select count(*) from b4m')" != "$blob_rows" ]; then
  "$ours" fill PostgreSQL "$PG_DB" b4m "$blob_rows" 4194304
fi

# ---------------------------------------------------------------- timing
timed() {  # timed CMD...: "seconds peakKB" in $work/time.out (time's own clock has 10 ms steps)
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
  printf '%-26s ours min %6.4fs med %6.4fs peak %7d KB | peer min %6.4fs med %6.4fs peak %7d KB | ratio %.2f\n' \
    "$1" "$omin" "$omed" "$omem" "$pmin" "$pmed" "$pmem" "$(awk -v a="$omed" -v b="$pmed" 'BEGIN{print (b>0)?a/b:0}')"
}
same_rows() {  # same_rows OURS PEER: id and name of each printed row
  cmp -s <(cut -d'|' -f1,2 "$1") <(cut -d'|' -f1,2 "$2") || { echo "MISMATCH: $1 and $2 print other rows" >&2; exit 1; }
}

echo "vk_bench_dataset against sqlite3 $(sqlite3 --version | cut -d' ' -f1) and psql $(psql --version | awk '{print $3}'), $runs runs each"
"$ours" first SQLite "$db" t1m > "$work/ours-sqlite.txt" 2> "$work/ours-sqlite.err"
sqlite3 "$db" "select * from t1m limit 100" > "$work/peer-sqlite.txt"
same_rows "$work/ours-sqlite.txt" "$work/peer-sqlite.txt"
cat "$work/ours-sqlite.err"
pair "SQLite first 100 of 1M" "'$ours' first SQLite '$db' t1m" "sqlite3 '$db' 'select * from t1m limit 100'"

"$ours" first PostgreSQL "$PG_DB" t1m > "$work/ours-pg.txt" 2> "$work/ours-pg.err"
# A heap scan may start where another scan is (synchronized scans): check the rows
# themselves rather than their order.
[ "$(awk -F'|' '$2 == "name " $1' "$work/ours-pg.txt" | sort -u | wc -l)" = 100 ] \
  || { echo "MISMATCH: ours did not print 100 rows of t1m" >&2; exit 1; }
cat "$work/ours-pg.err"
pair "PostgreSQL first 100 of 1M" "'$ours' first PostgreSQL '$PG_DB' t1m" "psql ${pg[*]} -A -c 'select * from t1m limit 100'"

scroll() {  # scroll CASE PROVIDER DATABASE TABLE ROWS
  timed "$ours" scroll "$2" "$3" "$4"; read -r t m < "$work/time.out"
  "$ours" scroll "$2" "$3" "$4" 2>/dev/null | grep -qx "$5" || { echo "MISMATCH: $1 did not reach row $5" >&2; exit 1; }
  printf '%-34s %8.2f s  peak %8d KB\n' "$1" "$t" "$m"
}
scroll "SQLite scroll $blob_rows x 4 MB" SQLite "$blobs" b4m "$blob_rows"
scroll "PostgreSQL scroll $blob_rows x 4 MB" PostgreSQL "$PG_DB" b4m "$blob_rows"
scroll "SQLite scroll 1M rows" SQLite "$db" t1m 1000000
scroll "PostgreSQL scroll 1M rows" PostgreSQL "$PG_DB" t1m 1000000

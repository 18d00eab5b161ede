#!/usr/bin/env bash
# The editable dataset of the query window against the shells a user would use instead.
#  1. Time to the first 100 rows of a 1,000,000-row table: ours (connect, open the whole
#     table as "select * from t", print 100 rows) against `sqlite3 db "select ... limit 100"`
#     and `psql -c "select ... limit 100"`, each a whole process; min and median wall time,
#     peak memory, ratios ours/peer of the medians and of the minimums. The rows printed are
#     compared once.
#  2. Scrolling end to end through 1,000 values of 4 MB as a grid shows them, and through the
#     1,000,000 rows: time and peak memory (no peer).
#
#   bench/dataset.sh                 BENCH_RUNS=n repetitions of case 1 (default 5)
#   BENCH_BLOB_ROWS=100 bench/dataset.sh    fewer large values, for a quick look
# PostgreSQL comes from PG_HOST etc. when set (scripts/services.sh), else the script starts
# its own server. Data sets are made once in BENCH_DIR (default /tmp/vk-bench-dataset).
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_init /tmp/vk-bench-dataset 5
blob_rows=${BENCH_BLOB_ROWS:-1000}
bench_build vk_bench_dataset
ours=$build/bench/vk_bench_dataset
bench_services postgres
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

same_rows() {  # same_rows OURS PEER: id and name of each printed row
  cmp -s <(cut -d'|' -f1,2 "$1") <(cut -d'|' -f1,2 "$2") || { echo "MISMATCH: $1 and $2 print other rows" >&2; exit 1; }
}

echo "vk_bench_dataset against sqlite3 $(sqlite3 --version | cut -d' ' -f1) and psql $(psql --version | awk '{print $3}'), $runs runs each"
"$ours" first SQLite "$db" t1m > "$work/ours-sqlite.txt" 2> "$work/ours-sqlite.err"
sqlite3 "$db" "select * from t1m limit 100" > "$work/peer-sqlite.txt"
same_rows "$work/ours-sqlite.txt" "$work/peer-sqlite.txt"
cat "$work/ours-sqlite.err"
o=("$ours" first SQLite "$db" t1m); p=(sqlite3 "$db" "select * from t1m limit 100")
pair "SQLite first 100 of 1M" : o p

"$ours" first PostgreSQL "$PG_DB" t1m > "$work/ours-pg.txt" 2> "$work/ours-pg.err"
# A heap scan may start where another scan is (synchronized scans): check the rows
# themselves rather than their order.
[ "$(awk -F'|' '$2 == "name " $1' "$work/ours-pg.txt" | sort -u | wc -l)" = 100 ] \
  || { echo "MISMATCH: ours did not print 100 rows of t1m" >&2; exit 1; }
cat "$work/ours-pg.err"
o=("$ours" first PostgreSQL "$PG_DB" t1m); p=(psql "${pg[@]}" -A -c "select * from t1m limit 100")
pair "PostgreSQL first 100 of 1M" : o p

scroll() {  # scroll CASE PROVIDER DATABASE TABLE ROWS
  timed "$ours" scroll "$2" "$3" "$4"; read -r t m < "$work/time.out"
  "$ours" scroll "$2" "$3" "$4" 2>/dev/null | grep -qx "$5" || { echo "MISMATCH: $1 did not reach row $5" >&2; exit 1; }
  printf '%-34s %8.2f s  peak %8d KB\n' "$1" "$t" "$m"
}
scroll "SQLite scroll $blob_rows x 4 MB" SQLite "$blobs" b4m "$blob_rows"
scroll "PostgreSQL scroll $blob_rows x 4 MB" PostgreSQL "$PG_DB" b4m "$blob_rows"
scroll "SQLite scroll 1M rows" SQLite "$db" t1m 1000000
scroll "PostgreSQL scroll 1M rows" PostgreSQL "$PG_DB" t1m 1000000

#!/usr/bin/env bash
# Peak memory of an export (console and desktop) and of a merge (desktop; the console has
# none) of a table of 2,000 values of 560 KB and one of 200 values of 5 MB, on SQLite and
# PostgreSQL, measured from outside the process (/usr/bin/time's maximum resident size).
# The desktop runs through bench/taskmemory.cpp: the real dialogs, offscreen, filled and
# run as a user does. Each line gives the peak beside the bound the run must stay under:
# 64 MB plus the largest value, whatever the row count and total size. The desktop lines
# also give the resident size before the dialog opened and after it closed.
#   bench/taskmemory.sh          BENCH_ONLY=sqlite|postgres picks one database
# Needs a build in build/ (or VK_BUILD_DIR) and the sqlite3 shell; PostgreSQL from
# PG_HOST etc. when set, else a server of the script's own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
bench_init "${TMPDIR:-/tmp}/vk-bench-taskmemory"
build=${VK_BUILD_DIR:-$root/build}
cmake --build "$build" --target VendrakolithCmd vk_bench_taskmemory >/dev/null
cmd=$build/bin/VendrakolithCmd
desk=$build/bench/vk_bench_taskmemory
trap 'rm -rf "$work/out" "$work/merged.bin" "$work"/*.db' EXIT

# peak_of CMD...: runs it, leaves its stdout in $work/run.out and prints its peak in MB
peak_of() {
  /usr/bin/time -f '%M' -o "$work/mem.out" "$@" >"$work/run.out" 2>"$work/err.out" \
    || { cat "$work/err.out" "$work/run.out" >&2; echo "FAILED: $*" >&2; exit 1; }
  awk '{ printf "%.0f", $1 / 1024 }' "$work/mem.out"
}

task_file() {  # TABLE: an export of its column data, files named by serial
  cat > "$work/export.elt" <<EOF
[Export]
FromType=0
Table=$1
WhereType=0
ExportFieldType=LOB
ExportField=data
NameType=1
ExtType=1
Ext=bin
UnloadFolder=$work/out
SubFolderCreateType=0
SubCount=100
EOF
}

# measure DB TABLE ROWS KB LOGON-PARAM...: the three runs on one table
measure() {
  local db=$1 table=$2 rows=$3 kb=$4
  shift 4
  local limit=$((64 + (kb + 1023) / 1024)) peak line
  task_file "$table"
  rm -rf "$work/out"; mkdir -p "$work/out"
  peak=$(peak_of "$cmd" "$@" "task=$work/export.elt" "logfile=$work/run.log")
  [ "$(ls "$work/out" | wc -l)" -eq "$rows" ] || { echo "console export wrote too few files" >&2; exit 1; }
  printf '%-10s %4d x %5d KB  console export  peak %5d MB  (bound %d MB)\n' "$db" "$rows" "$kb" "$peak" "$limit"
  rm -rf "$work/out"; mkdir -p "$work/out"
  peak=$(peak_of "$desk" export "$db_type" "$work/export.elt" "$@")
  [ "$(ls "$work/out" | wc -l)" -eq "$rows" ] || { echo "desktop export wrote too few files" >&2; exit 1; }
  line=$(awk '$1=="resident_kb_before"{b=$2} $1=="resident_kb_after_close"{c=$2} END {printf "resident %d MB before, %d MB after closing", b/1024, c/1024}' "$work/run.out")
  printf '%-10s %4d x %5d KB  desktop export  peak %5d MB  (bound %d MB)  %s\n' "$db" "$rows" "$kb" "$peak" "$limit" "$line"
  rm -rf "$work/out"
  peak=$(peak_of "$desk" merge "$db_type" "$table" data "$work/merged.bin" "$@")
  [ "$(stat -c %s "$work/merged.bin")" -eq $((rows * (kb * 1024 + 2))) ] || { echo "the merged file has the wrong size" >&2; exit 1; }
  line=$(awk '$1=="resident_kb_before"{b=$2} $1=="resident_kb_after_close"{c=$2} END {printf "resident %d MB before, %d MB after closing", b/1024, c/1024}' "$work/run.out")
  printf '%-10s %4d x %5d KB  desktop merge   peak %5d MB  (bound %d MB)  %s\n' "$db" "$rows" "$kb" "$peak" "$limit" "$line"
  rm -f "$work/merged.bin"
}

shapes="2000:560 200:5120"

if wanted sqlite; then
  db_type=SQLite
  for shape in $shapes; do
    rows=${shape%%:*} kb=${shape##*:}
    file=$work/t$rows.db
    rm -f "$file"
    sqlite3 "$file" "create table t$rows (id integer primary key, data blob);
      with recursive n(i) as (select 1 union all select i + 1 from n where i < $rows)
      insert into t$rows select i, randomblob($kb * 1024) from n;"
    measure sqlite "t$rows" "$rows" "$kb" source_db_type=SQLite "sqlite_database=$file"
    rm -f "$file"
  done
fi

if wanted postgres; then
  bench_services postgres
  db_type=PostgreSQL
  export PGPASSWORD=$PG_PASSWORD
  psql_() { psql -X -q -h "$PG_HOST" -p "$PG_PORT" -U "$PG_USER" -d "$PG_DB" -v ON_ERROR_STOP=1 "$@"; }
  for shape in $shapes; do
    rows=${shape%%:*} kb=${shape##*:}
    # Stored uncompressed, so the server reads and sends every byte.
    psql_ -c "drop table if exists t$rows; create table t$rows (id integer primary key, data bytea);
      alter table t$rows alter column data set storage external;
      insert into t$rows select i, decode(repeat(md5(i::text), $kb * 64), 'hex') from generate_series(1, $rows) i;" 2>/dev/null
    measure postgres "t$rows" "$rows" "$kb" source_db_type=PostgreSQL "postgres_server=$PG_HOST" \
      "postgres_port=$PG_PORT" "postgres_username=$PG_USER" "postgres_password=$PG_PASSWORD" "postgres_database=$PG_DB"
    psql_ -c "drop table t$rows"
  done
fi

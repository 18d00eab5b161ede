#!/usr/bin/env bash
# Import and export of a folder of files, ours against the tools a user would use
# instead: the sqlite3 shell (fsdir/readfile/writefile, one statement), psql's \copy of
# the same bytes as hex, and the mariadb client's LOAD DATA LOCAL INFILE of hex and
# SELECT ... INTO DUMPFILE of each value. Prints minimum and median wall time, peak
# memory, and the ratios ours/peer of the medians and of the minimums per case (on a
# shared machine the minimums are the steadier figure); checks every result byte for
# byte against the input.
#
#   bench/run.sh                    full data set: 10,000 x 4 KB and 100 x 4 MB files
#   BENCH_RUNS=5 bench/run.sh       repetitions per case (default 3)
#   BENCH_SMALL=1 bench/run.sh      a tenth of the data set, for a quick look
#   BENCH_ONLY=postgres bench/run.sh   only the cases whose name has that word
# The server cases run against PG_HOST etc. and MARIA_HOST etc. when set
# (scripts/services.sh), else they start servers of their own.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_init /tmp/vk-bench

bash "$root/scripts/install-deps.sh"
bench_build VendrakolithCmd
cmd=$build/bin/VendrakolithCmd
bench_services postgres mariadb
export PGPASSWORD=$PG_PASSWORD
psql_() { psql -X -q -h "$PG_HOST" -p "$PG_PORT" -U "$PG_USER" -d "$PG_DB" -v ON_ERROR_STOP=1 "$@"; }
maria=(mariadb --no-defaults -h "$MARIA_HOST" -P "$MARIA_PORT" -u "$MARIA_USER" "-p$MARIA_PASSWORD" "$MARIA_DB")
maria_() { "${maria[@]}" "$@"; }

# ---------------------------------------------------------------- data set
small_n=10000; big_n=100
[ "${BENCH_SMALL:-0}" = 1 ] && { small_n=1000; big_n=10; }
gen() {  # gen DIR COUNT SIZE SEED
  python3 - "$@" <<'PY'
import os, random, sys
d, n, size, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.makedirs(d, exist_ok=True)
r = random.Random(seed)
for i in range(1, n + 1):
    with open(os.path.join(d, "f%05d.bin" % i), "wb") as f:
        f.write(r.randbytes(size))
PY
}
for set in small big; do
  if [ "$set" = small ]; then n=$small_n; size=4096; seed=1; else n=$big_n; size=$((4 * 1024 * 1024)); seed=2; fi
  d=$work/data-$set-$n
  [ -d "$d" ] || gen "$d" "$n" "$size" "$seed"
  # psql's input: name and the bytes as bytea hex, one line per file; the same for LOAD
  # DATA, hex without the "\\x"; and each file's digests
  [ -f "$d.csv" ] && [ -f "$d.hex" ] && [ -f "$d.sums" ] || python3 - "$d" "$d.csv" "$d.hex" "$d.sums" <<'PY'
import hashlib, os, sys
d, out, hexed, sums = sys.argv[1:5]
with open(out, "w") as f, open(hexed, "w") as h, open(sums, "w") as s:
    for name in sorted(os.listdir(d)):
        with open(os.path.join(d, name), "rb") as g:
            b = g.read()
        f.write("%s,\\x%s\n" % (name[:-4], b.hex()))
        h.write("%s,%s\n" % (name[:-4], b.hex()))
        s.write("%s %s %s\n" % (name[:-4], hashlib.md5(b).hexdigest(), hashlib.sha3_256(b).hexdigest()))
PY
done

# ---------------------------------------------------------------- checks
same_tree() {  # same_tree EXPECTED-DIR ACTUAL-DIR
  diff -rq "$1" "$2" >/dev/null || { echo "MISMATCH: $2 differs from $1" >&2; exit 1; }
}
# Each import is checked after its last run by the digests of the stored values.
check_sqlite() {  # check_sqlite DB SUMS
  cmp -s <(cut -d' ' -f1,3 "$2") <(sqlite3 -separator ' ' "$1" "select name, lower(hex(sha3(data))) from files order by name") \
    || { echo "MISMATCH: the table in $1 does not hold the input's bytes" >&2; exit 1; }
}
check_pg() {  # check_pg SUMS
  cmp -s <(cut -d' ' -f1,2 "$1") <(psql_ -At -F ' ' -c 'select name, md5(data) from files order by name collate "C"') \
    || { echo "MISMATCH: the PostgreSQL table does not hold the input's bytes" >&2; exit 1; }
}
check_maria() {  # check_maria SUMS
  cmp -s <(cut -d' ' -f1,2 "$1") <(maria_ -N -B -e "select concat(name, ' ', md5(data)) from files order by name") \
    || { echo "MISMATCH: the MariaDB table does not hold the input's bytes" >&2; exit 1; }
}
check_csv() {  # check_csv CSV SUMS: psql's export, name and bytea hex per line
  python3 - "$1" "$2" <<'PY' || { echo "MISMATCH: psql's export $1 does not hold the input's bytes" >&2; exit 1; }
import hashlib, sys
got = []
for line in open(sys.argv[1]):
    name, hexed = line.rstrip("\n").split(",", 1)
    assert hexed.startswith("\\x"), hexed[:8]
    got.append("%s %s" % (name, hashlib.md5(bytes.fromhex(hexed[2:])).hexdigest()))
want = [" ".join(l.split()[:2]) for l in open(sys.argv[2])]
sys.exit(0 if got == want else 1)
PY
}

# fill IMPORT-CASE EXPORT-CASE SETUP PEER: an export whose import case was left out
# (BENCH_ONLY) finds its table filled by the peer's import.
fill() {
  if ! wanted "$1" && wanted "$2"; then eval "$3"; local -n _fill=$4; "${_fill[@]}" >/dev/null; fi
}

task_import() {  # task_import FILE FOLDER
  cat > "$1" <<INI
[Import]
Schema=
Table=files
ImportFieldType=LOB
ImportField=data
LoadFromType=0
LoadFolder=$2
IncludeSubFolder=0
NameField=name
IncludeNameExt=0
ImportType=0
ExtType=0
UseMoreOptions=0
INI
}
task_export() {  # task_export FILE FOLDER
  cat > "$1" <<INI
[Export]
FromType=0
Table=files
WhereType=0
ExportFieldType=LOB
ExportField=data
NameType=0
NameField=name
ExtType=1
Ext=bin
UnloadFolder=$2
SubFolderCreateType=0
SubCount=100
INI
}

echo "VendrakolithCmd against sqlite3 $(sqlite3 --version | cut -d' ' -f1), psql $(psql --version | awk '{print $3}') and mariadb $(mariadb --version | awk '{print $5}' | tr -d ,), $runs runs each"
pg=(-h "$PG_HOST" -p "$PG_PORT" -U "$PG_USER" -d "$PG_DB")
ours_pg=("$cmd" source_db_type=PostgreSQL "postgres_server=$PG_HOST" "postgres_port=$PG_PORT"
         "postgres_username=$PG_USER" "postgres_password=$PG_PASSWORD" "postgres_database=$PG_DB")
ours_maria=("$cmd" source_db_type=MySQL "mysql_server=$MARIA_HOST" "mysql_port=$MARIA_PORT"
            "mysql_username=$MARIA_USER" "mysql_password=$MARIA_PASSWORD" "mysql_database=$MARIA_DB")
for set in small big; do
  if [ "$set" = small ]; then n=$small_n; else n=$big_n; fi
  d=$work/data-$set-$n
  db=$work/bench.db; out=$work/out
  task_import "$work/import.ilt" "$d"; task_export "$work/export.elt" "$out"
  fresh_db="rm -f $db; sqlite3 $db 'create table files(name text primary key, data blob)'"
  fresh_out="rm -rf $out; mkdir -p $out"
  pg_fresh="psql_ -c 'drop table if exists files; create table files(name text primary key, data bytea)'"
  check_db() { check_sqlite "$db" "$d.sums"; }
  check_out() { same_tree "$d" "$out"; }
  check_pg_table() { check_pg "$d.sums"; }
  check_pg_out() { if [ "$1" = ours ]; then same_tree "$d" "$out"; else check_csv "$work/pg-out.csv" "$d.sums"; fi; }

  ours=("$cmd" source_db_type=SQLite "sqlite_database=$db" "task=$work/import.ilt" "logfile=$work/import.log")
  peer=(sqlite3 "$db" "insert into files(name, data) select substr(name, length('$d') + 2, length(name) - length('$d') - 5), data from fsdir('$d') where name like '%.bin'")
  pair "sqlite import $set ($n)" "$fresh_db" ours peer check_db
  fill "sqlite import $set ($n)" "sqlite export $set ($n)" "$fresh_db" peer

  ours=("$cmd" source_db_type=SQLite "sqlite_database=$db" "task=$work/export.elt" "logfile=$work/export.log")
  peer=(sqlite3 "$db" "select sum(writefile('$out/' || name || '.bin', data)) from files")
  pair "sqlite export $set ($n)" "$fresh_out" ours peer check_out

  ours=("${ours_pg[@]}" "task=$work/import.ilt" "logfile=$work/pg-import.log")
  peer=(psql -X -q "${pg[@]}" -c "\\copy files(name, data) from '$d.csv' csv")
  pair "postgres import $set ($n)" "$pg_fresh" ours peer check_pg_table
  fill "postgres import $set ($n)" "postgres export $set ($n)" "$pg_fresh" peer

  ours=("${ours_pg[@]}" "task=$work/export.elt" "logfile=$work/pg-export.log")
  peer=(psql -X -q "${pg[@]}" -c "\\copy (select name, data from files order by name collate \"C\") to '$work/pg-out.csv' csv")
  pair "postgres export $set ($n)" "$fresh_out; rm -f $work/pg-out.csv" ours peer check_pg_out

  # The server writes the peer's files; it runs on this machine, as the same user.
  maria_fresh="maria_ -e 'drop table if exists files; create table files(name varchar(64) primary key, data longblob)'"
  check_maria_table() { check_maria "$d.sums"; }
  ours=("${ours_maria[@]}" "task=$work/import.ilt" "logfile=$work/maria-import.log")
  peer=("${maria[@]}" --local-infile=1 -e "load data local infile '$d.hex' into table files fields terminated by ',' (name, @hex) set data = unhex(@hex)")
  pair "mariadb import $set ($n)" "$maria_fresh" ours peer check_maria_table
  fill "mariadb import $set ($n)" "mariadb export $set ($n)" "$maria_fresh" peer

  sed 's/,.*//' "$d.hex" | awk -v out="$out" '{printf "select data from files where name = '"'"'%s'"'"' into dumpfile '"'"'%s/%s.bin'"'"';\n", $1, out, $1}' > "$work/maria-dump.sql"
  ours=("${ours_maria[@]}" "task=$work/export.elt" "logfile=$work/maria-export.log")
  peer=(sh -c 'exec "$@" < "$0"' "$work/maria-dump.sql" "${maria[@]}")
  pair "mariadb export $set ($n)" "$fresh_out" ours peer check_out
done

#!/usr/bin/env bash
# Peak memory of VendrakolithCmd importing one large file (900 MB by default) into SQLite,
# PostgreSQL, MariaDB and Firebird, beside the file's size: one file must cost about its
# own size at most, never twice. Each stored value is checked against the file's digest
# (on Firebird, which has no digest of a BLOB, its length). No peer: the figure is the
# one the import must meet. On SQLite and PostgreSQL also a text file into a text column,
# and on SQLite a value that another filled column follows in the row, and updates.
# Firebird's time is mostly the database's forced (synchronous) writes, on by default:
# without them 900 MB takes seconds, not minutes.
#   bench/bigimport.sh                       900 MB, the build in build/ (or VK_BUILD_DIR)
#   BENCH_MB=300 bench/bigimport.sh          another size
#   BENCH_BEFORE=/path/VendrakolithCmd ...   also measure that program, for a before/after
#   BENCH_CMD=/path/VendrakolithCmd ...      measure that program instead of the build's
#   BENCH_ONLY=sqlite bench/bigimport.sh     only the cases whose name has that word
# The server cases run against PG_HOST, MARIA_HOST and FB_DATABASE etc. when set
# (scripts/services.sh), else they start servers of their own. The file and the databases go to BENCH_DIR (default /tmp)
# and are deleted afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
mb=${BENCH_MB:-900}
if [ -n "${BENCH_CMD:-}" ]; then
  programs=("$BENCH_CMD")
else
  build=${VK_BUILD_DIR:-$root/build}
  cmake --build "$build" --target VendrakolithCmd >/dev/null
  programs=("$build/bin/VendrakolithCmd")
fi
names=("ours")
if [ -n "${BENCH_BEFORE:-}" ]; then programs+=("$BENCH_BEFORE"); names+=("before"); fi

work=$(mktemp -d "${BENCH_DIR:-/tmp}/vk-bench-bigimport.XXXXXX")
chmod 755 "$work"  # the database server runs as its own user
services=""
cleanup() {
  rm -rf "$work"
  for s in $services; do bash "$root/scripts/services.sh" stop "$s" >/dev/null 2>&1; done
}
trap cleanup EXIT
# The file, the SQLite database, and on the server the table, its log and a staged copy.
need_kb=$((mb * 1024 * 7))
free_kb=$(df -Pk "$work" | awk 'NR==2 {print $4}')
((free_kb > need_kb)) || { echo "needs $((need_kb / 1024)) MB free in $work, has $((free_kb / 1024)) MB" >&2; exit 1; }

file=$work/in/big.bin
mkdir -p "$work/in"
head -c $((mb * 1024 * 1024)) /dev/urandom > "$file"
md5=$(md5sum "$file" | cut -d' ' -f1)
# Text of the same size, for the text columns: base64 makes 4 bytes of 3.
textfile=$work/text/big.txt
mkdir -p "$work/text"
head -c $((mb * 786432)) /dev/urandom | base64 -w0 > "$textfile"
textmd5=$(md5sum "$textfile" | cut -d' ' -f1)
cat > "$work/import.ilt" <<INI
[Import]
Table=files
ImportFieldType=LOB
ImportField=data
LoadFromType=0
LoadFolder=$work/in
NameField=name
ImportType=0
INI

# The same task with other keys: task NAME KEY=VALUE... writes $work/NAME.ilt
task() {
  local name=$1; shift
  cp "$work/import.ilt" "$work/$name.ilt"
  for kv in "$@"; do
    sed -i "/^${kv%%=*}=/d" "$work/$name.ilt"
    echo "$kv" >> "$work/$name.ilt"
  done
}
task text "LoadFolder=$work/text"
task ext UseMoreOptions=1 ExtensionField=ext
task update ImportType=1

# measure CASE PROGRAM-NAME COMMAND...: runs it, prints its time and peak resident size
measure() {
  local name=$1 who=$2; shift 2
  /usr/bin/time -f '%e %M' -o "$work/time.out" "$@" >/dev/null 2>"$work/err.out" \
    || { cat "$work/err.out" "$work/run.log" >&2; echo "FAILED: $*" >&2; exit 1; }
  read -r seconds peak < "$work/time.out"
  printf '%-22s %-7s %7.1f s  peak %6d MB  = %.2f x the file (%d MB)\n' \
    "$name" "$who" "$seconds" $((peak / 1024)) "$(awk -v p="$peak" -v m="$mb" 'BEGIN {print p / 1024 / m}')" "$mb"
}
wanted() { [ -z "${BENCH_ONLY:-}" ] || [[ "$1" == *"$BENCH_ONLY"* ]]; }

# sqlite_case NAME TASK TABLE-COLUMNS TYPE DIGEST [SETUP-SQL]: one SQLite import, its value
# checked for its storage type and digest
sqlite_case() {
  local name=$1 task=$2 columns=$3 type=$4 digest=$5 setup=${6:-}
  wanted "$name" || return 0
  for i in "${!programs[@]}"; do
    db=$work/big.db
    rm -f "$db"
    sqlite3 "$db" "create table files ($columns); $setup"
    measure "$name" "${names[$i]}" "${programs[$i]}" source_db_type=SQLite "sqlite_database=$db" \
      "task=$work/$task.ilt" "logfile=$work/run.log"
    # The shell's md5 is not built in: compare by reading the value back out.
    [ "$(sqlite3 "$db" "select typeof(data) from files")" = "$type" ] || { echo "MISMATCH: SQLite holds no $type" >&2; exit 1; }
    sqlite3 "$db" "select writefile('$work/back.bin', data) from files" >/dev/null
    [ "$(md5sum < "$work/back.bin" | cut -d' ' -f1)" = "$digest" ] || { echo "MISMATCH: SQLite holds other bytes" >&2; exit 1; }
    rm -f "$db" "$work/back.bin"
  done
}
sqlite_case "sqlite import" import "name text primary key, data blob" blob "$md5"
sqlite_case "sqlite text" text "name text primary key, data text" text "$textmd5"
sqlite_case "sqlite not last" ext "name text primary key, data blob, ext text" blob "$md5"
sqlite_case "sqlite update" update "name text primary key, data blob" blob "$md5" \
  "insert into files values ('big', x'00')"
sqlite_case "sqlite update not last" update "name text primary key, data blob, note text" blob "$md5" \
  "insert into files values ('big', x'00', 'kept')"


# server NAME VARIABLE: starts that server unless VARIABLE is set already
server() {
  [ -n "${!2:-}" ] && return 0
  export SVC_DIR=$work/svc
  services+=" $1"
  bash "$root/scripts/services.sh" start "$1" >/dev/null
  set -a; . "$SVC_DIR/env"; set +a
}

if wanted postgres; then
  server postgres PG_HOST
  export PGPASSWORD=$PG_PASSWORD
  psql_() { psql -X -q -h "$PG_HOST" -p "$PG_PORT" -U "$PG_USER" -d "$PG_DB" -v ON_ERROR_STOP=1 "$@"; }
  # pg_case NAME TASK TABLE-COLUMNS DIGEST: one PostgreSQL import, its value checked by digest
  pg_case() {
    local name=$1 task=$2 columns=$3 digest=$4
    psql_ -c "set client_min_messages = warning; drop table if exists files; create table files ($columns)"
    measure "$name" "${names[$i]}" "${programs[$i]}" source_db_type=PostgreSQL "postgres_server=$PG_HOST" \
      "postgres_port=$PG_PORT" "postgres_username=$PG_USER" "postgres_password=$PG_PASSWORD" \
      "postgres_database=$PG_DB" "task=$work/$task.ilt" "logfile=$work/run.log"
    [ "$(psql_ -At -c 'select md5(data) from files')" = "$digest" ] || { echo "MISMATCH: PostgreSQL holds other bytes" >&2; exit 1; }
    psql_ -c 'drop table files'
  }
  for i in "${!programs[@]}"; do
    pg_case "postgres import" import "name text primary key, data bytea" "$md5"
    pg_case "postgres text" text "name text primary key, data text" "$textmd5"
  done
fi

if wanted mariadb; then
  server mariadb MARIA_HOST
  maria_() { mariadb --no-defaults -h "$MARIA_HOST" -P "$MARIA_PORT" -u "$MARIA_USER" "-p$MARIA_PASSWORD" "$MARIA_DB" "$@"; }
  # The server takes values up to max_allowed_packet (256 MB in scripts/services.sh).
  maria_ -e 'set global max_allowed_packet = 1073741824'
  for i in "${!programs[@]}"; do
    maria_ -e 'drop table if exists files; create table files (name varchar(64) primary key, data longblob)'
    measure "mariadb import" "${names[$i]}" "${programs[$i]}" source_db_type=MySQL "mysql_server=$MARIA_HOST" \
      "mysql_port=$MARIA_PORT" "mysql_username=$MARIA_USER" "mysql_password=$MARIA_PASSWORD" \
      "mysql_database=$MARIA_DB" "task=$work/import.ilt" "logfile=$work/run.log"
    [ "$(maria_ -N -B -e 'select md5(data) from files')" = "$md5" ] || { echo "MISMATCH: MariaDB holds other bytes" >&2; exit 1; }
    maria_ -e 'drop table files'
  done
fi

if wanted firebird; then
  server firebird FB_DATABASE
  isql_() { isql-fb -q -user "$FB_USER" -password "$FB_PASSWORD" "$FB_DATABASE"; }
  for i in "${!programs[@]}"; do
    printf 'create table files (name varchar(64) not null primary key, data blob sub_type 0);\ncommit;\n' | isql_
    measure "firebird import" "${names[$i]}" "${programs[$i]}" source_db_type=InterBase \
      "interbase_database=$FB_DATABASE" "interbase_username=$FB_USER" "interbase_password=$FB_PASSWORD" \
      "task=$work/import.ilt" "logfile=$work/run.log"
    length=$(printf 'set heading off;\nselect octet_length(data) from files;\n' | isql_ | tr -d ' \n')
    [ "$length" = $((mb * 1024 * 1024)) ] || { echo "MISMATCH: Firebird holds $length bytes" >&2; exit 1; }
    printf 'drop table files;\ncommit;\n' | isql_
  done
fi

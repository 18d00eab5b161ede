#!/usr/bin/env bash
# The object tree with 10,000 tables on SQLite and PostgreSQL: how long loading, switching
# to the schema and refreshing hold the window (no peer: the figure is the freeze itself).
#
#   bench/objecttree.sh             BENCH_TABLES=n tables (default 10000), BENCH_RUNS=n (3)
# PostgreSQL comes from PG_HOST etc. when set (scripts/services.sh), else the script starts
# its own server. The SQLite database is made once in BENCH_DIR (default /tmp/vk-bench-tree).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
tables=${BENCH_TABLES:-10000}
runs=${BENCH_RUNS:-3}
work=${BENCH_DIR:-/tmp/vk-bench-tree}
mkdir -p "$work"

build=$root/build-release
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target vk_bench_objecttree >/dev/null
ours=$build/bench/vk_bench_objecttree

if [ -z "${PG_HOST:-}" ]; then
  export SVC_DIR=$work/svc
  bash "$root/scripts/services.sh" stop postgres >/dev/null 2>&1 || true
  bash "$root/scripts/services.sh" start postgres >/dev/null
  trap 'bash "$root/scripts/services.sh" stop postgres >/dev/null 2>&1' EXIT
  set -a; . "$SVC_DIR/env"; set +a
fi

export QT_QPA_PLATFORM=offscreen
for i in $(seq "$runs"); do
  "$ours" sqlite "$work/tables-$tables.db" "$tables" 2>/dev/null
done
for i in $(seq "$runs"); do
  "$ours" postgres "$tables" 2>/dev/null | grep -v '^NOTICE'
done

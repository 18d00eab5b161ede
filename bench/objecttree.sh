#!/usr/bin/env bash
# The object tree with 10,000 tables on SQLite and PostgreSQL: how long loading, switching
# to the schema and refreshing hold the window (no peer: the figure is the freeze itself).
#
#   bench/objecttree.sh             BENCH_TABLES=n tables (default 10000), BENCH_RUNS=n (3)
# PostgreSQL comes from PG_HOST etc. when set (scripts/services.sh), else the script starts
# its own server. The SQLite database is made once in BENCH_DIR (default /tmp/vk-bench-tree).
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_init /tmp/vk-bench-tree
tables=${BENCH_TABLES:-10000}
bench_build vk_bench_objecttree
ours=$build/bench/vk_bench_objecttree
bench_services postgres

export QT_QPA_PLATFORM=offscreen
for i in $(seq "$runs"); do
  "$ours" sqlite "$work/tables-$tables.db" "$tables" 2>/dev/null
done
for i in $(seq "$runs"); do
  "$ours" postgres "$tables" 2>/dev/null | grep -v '^NOTICE'
done

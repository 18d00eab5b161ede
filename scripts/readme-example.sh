#!/usr/bin/env bash
# Runs the README's SQLite example as written (from the repository root) and checks
# that the exported files equal the sample files.
set -euo pipefail
cd "$(dirname "$0")/.."
rm -rf /tmp/vk-demo.db /tmp/vk-demo-out /tmp/vk-demo.log
sqlite3 /tmp/vk-demo.db < examples/create.sql
./run.sh source_db_type=SQLite sqlite_database=/tmp/vk-demo.db task=examples/import.ilt logfile=/tmp/vk-demo.log
mkdir -p /tmp/vk-demo-out
./run.sh source_db_type=SQLite sqlite_database=/tmp/vk-demo.db task=examples/export.elt logfile=/tmp/vk-demo.log
diff -r examples/files /tmp/vk-demo-out
echo "README example: identical"

#!/usr/bin/env bash
# The field editor on one BLOB of 1, 50 and 200 MB in SQLite: time from the editor's call to
# the hex view's first paint, time per painted scroll step, and peak memory of the process
# (its resident size before the editor opened is given beside it; the value itself is the
# size named). No peer: the figures are the ones the editor must meet.
#   bench/fieldeditor.sh              sizes 1 50 200 (BENCH_SIZES="..." to change)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${BENCH_DIR:-/tmp/vk-bench-fieldeditor}
mkdir -p "$work"
build=${VK_BUILD_DIR:-$root/build}
cmake --build "$build" --target vk_bench_fieldeditor >/dev/null
bench=$build/bench/vk_bench_fieldeditor
for mb in ${BENCH_SIZES:-1 50 200}; do
  db=$work/blob-$mb.db
  [ -f "$db" ] || "$bench" make "$db" "$mb"
  "$bench" open "$db"
done

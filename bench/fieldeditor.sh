#!/usr/bin/env bash
# The field editor on one value of 1, 10 and 100 MB in SQLite, of each shape (a random BLOB,
# and text whose content picks the text, HTML, rich, XML or JSON view: many lines, one
# line, nested tables, RTF paragraphs ...): the view it opens in, time from the editor's
# call to that view's first paint, in the hex view the time from a Ctrl+End pressed at once
# to the last rows ready and painted, time per painted scroll step there, and peak
# memory of the process (its resident size before the editor opened is given beside it;
# the value itself is the size named), with the status bar's line. No peer: the figures
# are the ones the editor must meet (first paint within a second, at most 200 MB over the
# value's size).
#   bench/fieldeditor.sh     BENCH_SIZES="1 10 100" and BENCH_SHAPES="random newlines ..."
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${BENCH_DIR:-/tmp/vk-bench-fieldeditor}
mkdir -p "$work"
build=${VK_BUILD_DIR:-$root/build}
cmake --build "$build" --target vk_bench_fieldeditor >/dev/null
bench=$build/bench/vk_bench_fieldeditor
shapes=${BENCH_SHAPES:-random newlines line lines html-tables html-line html-word rtf-par rtf-bold rtf-long rtf-braces xml-line json-line}
for shape in $shapes; do
  for mb in ${BENCH_SIZES:-1 10 100}; do
    db=$work/$shape-$mb.db
    [ -f "$db" ] || "$bench" make "$db" "$mb" "$shape"
    printf '%-12s %4s MB  ' "$shape" "$mb"
    "$bench" open "$db"
    rm -f "$db"
  done
done

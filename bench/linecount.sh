#!/usr/bin/env bash
# Line-counter throughput against `wc -l` on the same 1 GB text file (warm page cache),
# plus a full read through the block text reader with its peak memory.
#   bench/linecount.sh [FILE]     FILE is made (1 GiB of base64 lines) when it does not exist
# Needs a build in build/ (or VK_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VK_BUILD_DIR:-build}
cmake --build "$build" --target vk_bench_linecount >/dev/null
bench=$build/bench/vk_bench_linecount

file=${1:-${TMPDIR:-/tmp}/vk-bench-linecount-1g.txt}
if [ ! -f "$file" ]; then
  echo "making $file"
  head -c 805306368 /dev/urandom | base64 > "$file"   # 1 GiB of 76-character lines
fi
size=$(stat -c %s "$file")
cat "$file" > /dev/null   # warm the page cache for both tools

best_wc=1e30
for _ in 1 2 3; do
  t0=$(date +%s.%N)
  wc_count=$(wc -l < "$file")
  t1=$(date +%s.%N)
  best_wc=$(awk -v a="$t0" -v b="$t1" -v best="$best_wc" 'BEGIN { s = b - a; print (s < best ? s : best) }')
done

out=$("$bench" "$file" --read)
echo "$out"
ours=$(echo "$out" | awk '$1=="exact_seconds"{print $2}')
count=$(echo "$out" | awk '$1=="exact_count"{print $2}')
[ "$count" = "$wc_count" ] || { echo "count differs: ours $count, wc -l $wc_count"; exit 1; }
awk -v size="$size" -v lines="$wc_count" -v wc="$best_wc" -v ours="$ours" 'BEGIN {
  printf "file_bytes %d\nwc_lines %d\nwc_seconds %.4f\nwc_mb_per_s %.0f\n", size, lines, wc, size / wc / 1e6
  printf "ratio_throughput_vs_wc %.2f\n", wc / ours
}'

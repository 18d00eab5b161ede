#!/usr/bin/env bash
# Folder import and export on SQLite against the sqlite3 shell's readfile()/writefile()
# on the same files (warm page cache), with our peak memory beside the largest file.
#   bench/lobtransfer.sh [FILES] [KIB]    default: 2000 files of 256 KiB, plus one of 64 MiB
# Needs a build in build/ (or VK_BUILD_DIR) and the sqlite3 shell.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VK_BUILD_DIR:-build}
cmake --build "$build" --target vk_bench_lobtransfer >/dev/null
bench=$build/bench/vk_bench_lobtransfer
count=${1:-2000}
kib=${2:-256}

work=$(mktemp -d "${TMPDIR:-/tmp}/vk-bench-lob.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/peer-out"
for i in $(seq 1 "$count"); do head -c $((kib * 1024)) /dev/urandom > "$work/in/f$i.bin"; done
head -c $((64 * 1024 * 1024)) /dev/urandom > "$work/in/big.bin"
cat "$work"/in/* > /dev/null

out=$("$bench" "$work/ours.db" "$work/in" "$work/out")
echo "$out"
diff -r "$work/in" "$work/out" > /dev/null && echo "round trip: identical" || { echo "round trip: DIFFERS"; exit 1; }

t0=$(date +%s.%N)
(cd "$work/in" && sqlite3 "$work/peer.db" "create table files (name text, data blob);
  insert into files select name, data from fsdir('.') where data is not null;")
t1=$(date +%s.%N)
(cd "$work/peer-out" && sqlite3 "$work/peer.db" "select writefile(name, data) from files;" > /dev/null)
[ "$(ls "$work/peer-out" | wc -l)" -eq "$(ls "$work/in" | wc -l)" ] || { echo "peer run wrote too few files"; exit 1; }
t2=$(date +%s.%N)
peer_import=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
peer_export=$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')
ours_import=$(echo "$out" | awk '$1=="import_seconds"{print $2}')
ours_export=$(echo "$out" | awk '$1=="export_seconds"{print $2}')
echo "peer_import_seconds $peer_import"
echo "peer_export_seconds $peer_export"
awk -v o="$ours_import" -v p="$peer_import" 'BEGIN { printf "import ratio (ours/peer) %.2f\n", o / p }'
awk -v o="$ours_export" -v p="$peer_export" 'BEGIN { printf "export ratio (ours/peer) %.2f\n", o / p }'

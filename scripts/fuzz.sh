#!/usr/bin/env bash
# Runs the libFuzzer targets two at a time, from each one's seed corpus in
# tests/fuzz/corpus/<target>/, sharing VK_FUZZ_TOTAL_SECONDS (default 120) of wall time
# among them; VK_FUZZ_SECONDS sets each target's time instead. The targets are built in the clang sanitizer tree
# (VK_FUZZ_BUILD_DIR, default build-asan), which ./test.sh also uses for its sanitizer run.
# A crash, leak, sanitizer report, hang or an input that takes over a second fails the run; the input that did it is left in
# <tree>/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VK_FUZZ_BUILD_DIR:-$root/build-asan}
parallel=${VK_FUZZ_JOBS:-2}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets

mkdir -p "$build/findings"

# fuzz_one NAME: runs one target; its verdict goes to findings/NAME.verdict.
fuzz_one() {
  local exe=$1 name seeds work log
  name=$(basename "$exe")
  seeds=$root/tests/fuzz/corpus/$name
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  log=$build/findings/$name.log
  if "$exe" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
       -artifact_prefix="$build/findings/$name-" -print_final_stats=1 "$work" >"$log" 2>&1; then
    runs=$(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || echo '?')
    echo "fuzz $name: ok, $runs executions in ${seconds}s" >"$build/findings/$name.verdict"
  else
    { echo "fuzz $name: FAILED (see $log)"; tail -n 40 "$log"; } >"$build/findings/$name.verdict"
  fi
  rm -rf "$work"
}

targets=()
for exe in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$exe" ] && targets+=("$exe")
done
# The whole stage keeps its time as targets are added: each gets its share, at least 10 s.
seconds=${VK_FUZZ_SECONDS:-$(( ${VK_FUZZ_TOTAL_SECONDS:-120} * parallel / (${#targets[@]} > 0 ? ${#targets[@]} : 1) ))}
[ "$seconds" -ge 10 ] || seconds=10
rm -f "$build"/findings/*.verdict
running=0
for exe in "${targets[@]}"; do
  fuzz_one "$exe" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

status=0
for exe in "${targets[@]}"; do
  v=$build/findings/$(basename "$exe").verdict
  if [ -f "$v" ]; then cat "$v"; else echo "fuzz $(basename "$exe"): no verdict"; status=1; fi
  grep -q ': ok,' "$v" 2>/dev/null || status=1
done
exit $status

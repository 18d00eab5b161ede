#!/usr/bin/env bash
# Installs what is missing, builds, starts the test servers and runs every test:
#   1. the normal build's tests,
#   2. the same tests built with clang's address and undefined-behaviour sanitizers,
#   3. the fuzz targets for VK_FUZZ_TOTAL_SECONDS (default 120) shared among them, built in the same tree.
#   ./test.sh                 everything
#   ./test.sh -R Regex        only tests whose names match (passed to ctest; skips 2 and 3)
# VK_SANITIZE_RUN=0 or VK_FUZZ_RUN=0 skip stage 2 or 3.
# VK_DEBUG_INFO=lines builds the normal tree with line tables only (faster; what CI uses).
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

bash scripts/install-deps.sh

build=${VK_BUILD_DIR:-$root/build}
asan_build=${VK_ASAN_BUILD_DIR:-$root/build-asan}
sanitize=${VK_SANITIZE_RUN:-1}
fuzz=${VK_FUZZ_RUN:-1}
if [ $# -gt 0 ]; then sanitize=0; fuzz=0; fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VK_DEBUG_INFO:+-DVK_DEBUG_INFO=$VK_DEBUG_INFO} >/dev/null
cmake --build "$build"
if [ "$sanitize" = 1 ] || [ "$fuzz" = 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B "$asan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVK_FUZZ=ON >/dev/null
  cmake --build "$asan_build"
fi
# Both builds together take about 2.5 GB; a machine short of disk shows it here first.
echo "== disk after the builds: $(df -h --output=avail "$root" | tail -1 | tr -d ' ') free"

# The servers live in a folder of their own and are stopped however this script ends.
export SVC_DIR
SVC_DIR=$(mktemp -d /tmp/vk-svc-XXXXXX)
stop_services() { bash "$root/scripts/services.sh" stop all >/dev/null 2>&1 || true; rm -rf "$SVC_DIR"; }
trap stop_services EXIT
bash scripts/services.sh start all >/dev/null
set -a; . "$SVC_DIR/env"; set +a
export VK_REQUIRE_SERVICES=1

# Two more tests than cores: many of them mostly wait for a server or a child process.
jobs=$(( $(nproc) + 2 ))
failed=0
if [ "$fuzz" = 1 ]; then
  VK_FUZZ_BUILD_DIR=$asan_build bash scripts/fuzz.sh || failed=1
fi
if [ "$sanitize" = 1 ]; then
  echo "== tests under address and undefined-behaviour sanitizers"
  # use_tls=0: at exit of a process that ran the embedded Firebird engine, the leak
  # checker's walk of thread-local storage crashes now and then (when several run at once).
  # Without the walk, a block only thread-local storage points to is reported as a leak:
  # stricter, never laxer.
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=0 \
  LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0:use_tls=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$asan_build" --output-on-failure -j "$jobs" || failed=1
fi
if [ $# -eq 0 ]; then
  # The example runs ./run.sh as written, on the build above rather than a tree of its own.
  VK_RUN_BUILD_DIR=$build bash scripts/readme-example.sh || failed=1
  # The desktop's windows under Xvfb, so that the picture script keeps working. The time
  # limit only keeps a stuck dialog from holding the run: running out of it is a failure.
  VK_BUILD_DIR=$build timeout 300 bash scripts/screenshots.sh "$build/screenshots" \
    || { echo "FAILED: screenshots (failed or timed out)"; failed=1
         pkill -f "$build/tests/desktop/vk_screenshots" || true; }
fi
echo "== tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" || failed=1
exit $failed

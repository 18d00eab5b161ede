#!/usr/bin/env bash
# Installs what is missing, builds, starts the test servers and runs every test.
#   ./test.sh                 all tests
#   ./test.sh -R Regex        only tests whose names match (passed to ctest)
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

bash scripts/install-deps.sh

build=${VK_BUILD_DIR:-$root/build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

# The servers live in a folder of their own and are stopped however this script ends.
export SVC_DIR
SVC_DIR=$(mktemp -d /tmp/vk-svc-XXXXXX)
stop_services() { bash "$root/scripts/services.sh" stop all >/dev/null 2>&1 || true; rm -rf "$SVC_DIR"; }
trap stop_services EXIT
bash scripts/services.sh start all >/dev/null
set -a; . "$SVC_DIR/env"; set +a
export VK_REQUIRE_SERVICES=1

jobs=$(nproc)
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"

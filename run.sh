#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs the console program with the
# given name=value arguments, e.g.
#   ./run.sh source_db_type=SQLite database=examples/demo.db task=examples/import.ilt logfile=run.log
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/scripts/install-deps.sh"
build=${VK_RELEASE_DIR:-$here/build-release}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target VendrakolithCmd >/dev/null

exec "$build/console/VendrakolithCmd" "$@"

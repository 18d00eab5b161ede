#!/usr/bin/env bash
# Installs what is missing, builds (Release) and runs the console program with the
# given name=value arguments, e.g.
#   ./run.sh source_db_type=SQLite database=examples/demo.db task=examples/import.ilt logfile=run.log
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/scripts/install-deps.sh"
if [ -n "${VK_RUN_BUILD_DIR:-}" ]; then
  # A tree configured already (./test.sh passes its own): build in it, do not reconfigure.
  build=$VK_RUN_BUILD_DIR
else
  build=${VK_RELEASE_DIR:-$here/build-release}
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target VendrakolithCmd >/dev/null

exec "$build/console/VendrakolithCmd" "$@"

#!/usr/bin/env bash
# Installs what is missing, builds (Release) and starts the desktop program:
#   ./run.sh
# With name=value arguments it runs the console program with them instead, e.g.
#   ./run.sh source_db_type=SQLite sqlite_database=vk-demo/docs.db task=examples/import.ilt logfile=run.log
# The build's progress goes to standard error (the first build takes several minutes);
# the console program itself writes only to its log file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

bash "$here/scripts/install-deps.sh"
if [ -n "${VK_RUN_BUILD_DIR:-}" ]; then
  # A tree configured already (./test.sh passes its own): build in it, do not reconfigure.
  build=$VK_RUN_BUILD_DIR
else
  build=${VK_RELEASE_DIR:-$here/build-release}
  if [ ! -f "$build/build.ninja" ]; then
    echo "run.sh: configuring $build (the first build takes about 10 minutes on 2 cores)" >&2
  fi
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF >/dev/null
fi
# Both programs, always: the desktop's shell files start the console program beside it.
# Ninja's progress ([n/total] per step) shows how far a build is; a tree that is up to
# date says nothing.
cmake --build "$build" --target Vendrakolith VendrakolithCmd 2>&1 | sed -u '/^ninja: no work to do/d' >&2
if [ $# -eq 0 ]; then
  exec "$build/bin/Vendrakolith"
fi
exec "$build/bin/VendrakolithCmd" "$@"

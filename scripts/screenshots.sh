#!/usr/bin/env bash
# Pictures of the desktop program's windows under a virtual X server:
#   scripts/screenshots.sh OUTDIR
# writes OUTDIR/<window>.png: the main window logged off and logged on to a sample SQLite
# database, and every dialog that has landed (listed in
# tests/desktop/screenshots/vk_screenshots.cpp). Uses the build in VK_BUILD_DIR (default
# build/, the tree ./test.sh makes; configured here when missing), building the picture
# program when needed. The picture program is a test program: ./run.sh's build-release/
# has none.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VK_BUILD_DIR:-$root/build}
out=$1
mkdir -p "$out"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
if ! ninja -C "$build" -t targets all 2>/dev/null | grep '^vk_screenshots:' >/dev/null; then
  echo "screenshots: $build has no test programs (configured with -DVK_BUILD_TESTS=OFF, as" \
       "./run.sh's build-release/ is); use build/ (leave VK_BUILD_DIR unset)" >&2
  exit 2
fi
cmake --build "$build" --target vk_screenshots >/dev/null

# -a picks a free display number, so two runs side by side do not collide.
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  "$build/tests/desktop/vk_screenshots" "$out"

shopt -s nullglob
pngs=("$out"/*.png)
[ ${#pngs[@]} -gt 0 ] || { echo "screenshots: no pictures in $out" >&2; exit 1; }
for f in "${pngs[@]}"; do
  [ -s "$f" ] || { echo "screenshots: $f is empty" >&2; exit 1; }
done
for f in main-logged-off main-logged-on; do
  [ -s "$out/$f.png" ] || { echo "screenshots: $f.png missing" >&2; exit 1; }
done
echo "screenshots: ${#pngs[@]} pictures in $out"

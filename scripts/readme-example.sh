#!/usr/bin/env bash
# Runs the README's SQLite example exactly as the README prints it (the indented block
# after "A whole import of the sample folder"), from the repository root, twice in a
# row: a user copies it as written and may well run it again.
set -euo pipefail
cd "$(dirname "$0")/.."
example=$(awk '
  /A whole import of the sample folder/ { found = 1; next }
  found && /^    / { inblock = 1; print substr($0, 5); next }
  inblock { exit }
' README.md)
[ -n "$example" ] || { echo "README example: block not found in README.md" >&2; exit 1; }
for run in 1 2; do
  out=$(bash -euo pipefail -c "$example" 2>&1) || { echo "$out"; echo "README example: run $run FAILED" >&2; exit 1; }
  [ "$(printf '%s\n' "$out" | tail -1)" = identical ] || { echo "$out"; echo "README example: run $run not identical" >&2; exit 1; }
done
echo "README example: identical, twice"

#!/bin/sh
# The two programs where a user finds them, in bin/ of the build tree and after
# cmake --install: a shell file written for each by the shell-file dialog's own code runs,
# as cron would (empty environment, from /), a task that stores files on SQLite byte for byte.
#   shell_file_layout.sh <build tree> <vk_write_shell_file>
set -eu
build=$1
writer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# From the tree as it stands: an install builds nothing.
cmake --install "$build" --prefix "$work/installed" >/dev/null

run_job() {  # <name> <folder of the two programs>
  programs=$2
  [ -x "$programs/Vendrakolith" ] || fail "$1: no desktop program in $programs"
  dir="$work/$1 job's"  # a blank and a quote in every path
  mkdir -p "$dir/in"
  printf 'a line\r\nanother\n' >"$dir/in/1.txt"
  printf '\000\001\377\376\033 "$HOME"\n' >"$dir/in/2.bin"
  head -c 100000 /dev/urandom >"$dir/in/3.bin"
  : >"$dir/in/4.empty"
  sqlite3 "$dir/docs.db" 'create table documents(id integer primary key, ext varchar(16), content blob)'
  cat >"$dir/job.ilt" <<TASK
[Import]
Table=documents
ImportFieldType=LOB
ImportField=content
LoadFromType=0
LoadFolder=$dir/in
IncludeSubFolder=0
NameField=id
IncludeNameExt=0
ImportType=0
UseMoreOptions=1
ExtensionField=ext
TASK
  "$writer" "$programs/Vendrakolith" "$dir/job.ilt" "$dir/job.log" "$dir/job.sh" "$dir/docs.db" ||
    fail "$1: the shell file was refused"
  status=0
  # Only a sanitizer build's own settings pass (its leak suppressions).
  (cd / && env -i ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"} \
    ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"} /bin/sh "$dir/job.sh") || status=$?
  [ "$status" -eq 0 ] || fail "$1: the shell file ended with status $status: $(cat "$dir/job.sh"; cat "$dir/job.log" 2>/dev/null)"
  [ "$(sqlite3 "$dir/docs.db" 'select count(*) from documents')" = 4 ] || fail "$1: not every file was stored"
  for f in "$dir"/in/*; do
    name=${f##*/}
    want=$(od -An -v -tx1 "$f" | tr -d ' \n' | tr a-f A-F)
    got=$(sqlite3 "$dir/docs.db" "select hex(content) from documents where id = ${name%%.*} and ext = '${name#*.}'")
    [ "$want" = "$got" ] || fail "$1: $name is not stored byte for byte"
  done
  echo "$1: the shell file stored every file byte for byte"
}

run_job build "$build/bin"
run_job installed "$work/installed/bin"

#!/usr/bin/env bash
# The desktop program measured from outside its process, as a person meets it, beside the
# figures of DB Browser for SQLite 3.12.2 that issue 39 recorded for the same cases. The
# peer's figures are quoted as recorded there, not measured here: this project is built
# clean-room and does not install or run that program. Ours are measured on a virtual X
# server (Xvfb) through the shared desktop-drive tool (log on, choose a table) and
# bench/xwatch.c: keys through XTest, the screen's picture polled every 10 ms, a
# _NET_WM_PING every 50 ms (the longest a ping waited for its answer is how long the window
# did not answer), and /proc for memory.
#
#   bench/desktop-peer.sh      BENCH_RUNS=n (default 3), BENCH_DIR, VK_BUILD_DIR (default
#                              build), DESK_TOOLS (the desktop-drive folder); with PG_HOST
#                              and the rest that scripts/services.sh writes, PostgreSQL too
#
# Prints per case the median of the runs, the peer's recorded figure and ours/peer. The
# machine is shared: figures vary from run to run; run it on an idle machine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
work=${BENCH_DIR:-/tmp/vk-bench-desktop-peer}
runs=${BENCH_RUNS:-3}
build=${VK_BUILD_DIR:-$root/build}
tools=${DESK_TOOLS:-$root/../shared/tools/desktop-drive}
mkdir -p "$work"
[ -n "${VK_NO_BUILD:-}" ] || cmake --build "$build" --target Vendrakolith >/dev/null
app=$build/bin/Vendrakolith
[ -x "$app" ] || app=$build/desktop/Vendrakolith
cc -O2 -o "$work/xwatch" "$here/xwatch.c" -lX11 -ldl

db=$work/peer.db
if [ ! -f "$db" ]; then
  sqlite3 "$db.part" "
    create table million (id integer primary key, name text);
    insert into million with recursive s(i) as (select 1 union all select i + 1 from s where i < 1000000)
      select i, 'row ' || i from s;
    create table big (id integer primary key, b blob);
    insert into big values (1, randomblob(200 * 1024 * 1024));
    create table pictures (id integer primary key, name text, picture blob);
    insert into pictures with recursive s(i) as (select 1 union all select i + 1 from s where i < 1000)
      select i, 'picture ' || i, randomblob(1024 * 1024) from s;"
  mv "$db.part" "$db"
fi
load=$work/load-300mb.bin
[ -f "$load" ] || head -c $((300 * 1024 * 1024)) /dev/urandom > "$load"

. "$tools/desktop.sh"
# A lookup in a window that does not answer would wait for each of its parts in turn.
drive() { timeout 60 "$DESK_PY" "$DESK_LIB/atspi_drive.py" "$@"; }
results=$work/results.txt
: > "$results"

rss_mb() { awk '/^VmRSS:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
peak_mb() { awk '/^VmHWM:/ { printf "%.0f", $2 / 1024 }' "/proc/$1/status"; }
window_id() { # TITLE-REGEX: the newest viewable top-level window whose name matches
  xwininfo -root -children | awk -v re="$1" '$0 ~ /^ +0x/ { line = $0; sub(/^ +/, "", line); id = line;
      sub(/ .*/, "", id); if (match(line, /"[^"]*"/)) { name = substr(line, RSTART + 1, RLENGTH - 2);
      if (name ~ re) found = id } } END { print found }'
}
# watch WINDOW COMMAND SECONDS: xwatch on WINDOW; COMMAND ("key F4", "mark") starts the case,
# its figures come SECONDS later.
watch() {
  { sleep 0.3; echo "$2"; sleep "$3"; echo report; } | "$work/xwatch" "$1" "$(awk -v s="$3" 'BEGIN { print s + 1 }')"
}
field() { sed -n "s/.*$1=\\([-0-9]*\\).*/\\1/p" <<<"$2"; }
note() { echo "$1 $2" >> "$results"; }

one_run() {
  export HOME=$work/home
  rm -rf "$HOME"
  mkdir -p "$HOME/.config/Vendrakolith"
  printf '[App]\nShowTaskListOnLaunch=0\n' > "$HOME/.config/Vendrakolith/conf.ini"
  local t0=$EPOCHREALTIME
  desk_start "$app"
  local pid=${DESK_APP_PIDS##* }
  until [ -n "$(window_id '^Vendrakolith$')" ]; do sleep 0.01; done
  note start_ms "$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", (b - a) * 1000 }')"
  drive wait-window '^Vendrakolith Logon$' 30 >/dev/null
  drive select-combo '^Vendrakolith Logon$' 'Database Type' SQLite >/dev/null
  drive type-into '^Vendrakolith Logon$' 'Sqlite File' "$db" >/dev/null
  drive click '^Vendrakolith Logon$' Connect >/dev/null
  drive wait-gone '^Vendrakolith Logon$' 30 >/dev/null
  sleep 1
  note idle_mb "$(rss_mb "$pid")"
  local idle main out
  idle=$(rss_mb "$pid")
  main=$(window_id '^Vendrakolith -- ')

  drive click-item '^Vendrakolith -- ' million >/dev/null
  out=$(watch "$main" "key F4" 3)
  note million_first_rows_ms "$(field first_change_ms "$out")"
  note million_unanswered_ms "$(field unanswered_ms "$out")"
  out=$(watch "$main" "key Control_L+End" 6)
  note ctrl_end_painted_ms "$(field settled_ms "$out")"
  note ctrl_end_unanswered_ms "$(field unanswered_ms "$out")"
  note ctrl_end_mb "$(rss_mb "$pid")"
  note ctrl_end_over_idle_mb "$(( $(rss_mb "$pid") - idle ))"
  # Back up from the end a page at a time, through rows passed over.
  out=$(watch "$main" "key Prior*20" 6)
  note page_up_worst_key_ms "$(field worst_key_ms "$out")"
  note page_up_unanswered_ms "$(field unanswered_ms "$out")"
  watch "$main" "key Control_L+w" 1 >/dev/null
  sleep 0.5
  note after_close_over_idle_mb "$(( $(rss_mb "$pid") - idle ))"

  drive click-item '^Vendrakolith -- ' big >/dev/null
  out=$(watch "$main" "key F4" 4)
  note big_unanswered_ms "$(field unanswered_ms "$out")"
  watch "$main" "key Right" 1 >/dev/null
  out=$(watch "$main" "key Return" 3)
  local editor
  editor=$(window_id '^Column: ')
  [ -n "$editor" ] || editor=$main
  note hex_open_ms "$(field settled_ms "$out")"
  watch "$editor" "click" 0.5 >/dev/null  # into the hex view, as a person would
  out=$(watch "$editor" "key Control_L+End" 3)
  note hex_end_ms "$(field settled_ms "$out")"
  note hex_end_unanswered_ms "$(field unanswered_ms "$out")"
  note hex_over_idle_mb "$(( $(rss_mb "$pid") - idle ))"
  # A 300 MB file loaded into the value and shown: the window answering all along, and
  # the process's peak memory.
  watch "$editor" "key Control_L+o" 1 >/dev/null
  drive wait-window '^Open$' 10 >/dev/null
  drive type-into '^Open$' 'File name' "$load" >/dev/null
  out=$( { sleep 0.3; echo mark; sleep 0.05; drive key '^Open$' Return >/dev/null; sleep 5; echo report; } |
         "$work/xwatch" "$editor" 7)
  note load_settled_ms "$(field settled_ms "$out")"
  note load_unanswered_ms "$(field unanswered_ms "$out")"
  note load_peak_mb "$(peak_mb "$pid")"
  note load_peak_over_idle_mb "$(( $(peak_mb "$pid") - idle ))"
  watch "$editor" "key Escape" 1 >/dev/null
  drive click '^Save$' No >/dev/null || true
  watch "$main" "key Control_L+w" 1 >/dev/null

  drive click-item '^Vendrakolith -- ' pictures >/dev/null
  out=$(watch "$main" "key F4" 3)
  note pictures_first_rows_ms "$(field first_change_ms "$out")"
  note pictures_mb "$(rss_mb "$pid")"
  out=$(watch "$main" "key Down*1000" 60)
  note scroll_worst_key_ms "$(field worst_key_ms "$out")"
  note scroll_unanswered_ms "$(field unanswered_ms "$out")"
}

# PostgreSQL (PG_HOST and the rest from scripts/services.sh, when set): 1,000,000 rows,
# Ctrl+End and PageUp x 20 after it.
pg_run() {
  export HOME=$work/home
  rm -rf "$HOME"
  mkdir -p "$HOME/.config/Vendrakolith"
  printf '[App]\nShowTaskListOnLaunch=0\n' > "$HOME/.config/Vendrakolith/conf.ini"
  # The password from the client library's password file: typed keys do not reach a
  # masked field through the accessibility bus.
  printf '%s:%s:*:%s:%s\n' "$PG_HOST" "$PG_PORT" "$PG_USER" "$PG_PASSWORD" > "$HOME/.pgpass"
  chmod 600 "$HOME/.pgpass"
  desk_start "$app"
  until [ -n "$(window_id '^Vendrakolith$')" ]; do sleep 0.01; done
  drive wait-window '^Vendrakolith Logon$' 30 >/dev/null
  drive select-combo '^Vendrakolith Logon$' 'Database Type' PostgreSQL >/dev/null
  drive type-into '^Vendrakolith Logon$' Server "$PG_HOST" >/dev/null
  drive type-into '^Vendrakolith Logon$' Port "$PG_PORT" >/dev/null
  drive type-into '^Vendrakolith Logon$' Username "$PG_USER" >/dev/null
  drive click '^Vendrakolith Logon$' Connect >/dev/null
  drive wait-gone '^Vendrakolith Logon$' 30 >/dev/null
  sleep 1
  local main out
  main=$(window_id '^Vendrakolith -- ')
  drive click-item '^Vendrakolith -- ' million >/dev/null
  out=$(watch "$main" "key F4" 3)
  note pg_million_first_rows_ms "$(field first_change_ms "$out")"
  out=$(watch "$main" "key Control_L+End" 6)
  note pg_ctrl_end_painted_ms "$(field settled_ms "$out")"
  note pg_ctrl_end_unanswered_ms "$(field unanswered_ms "$out")"
  out=$(watch "$main" "key Prior*20" 6)
  note pg_page_up_worst_key_ms "$(field worst_key_ms "$out")"
  note pg_page_up_unanswered_ms "$(field unanswered_ms "$out")"
}

for ((r = 1; r <= runs; r++)); do
  desk_session one_run
done
if [ -n "${PG_HOST:-}" ]; then
  # In the logon's default database, postgres.
  psql_() { PGPASSWORD=$PG_PASSWORD psql -X -q -h "$PG_HOST" -p "$PG_PORT" -U "$PG_USER" -d postgres -v ON_ERROR_STOP=1 "$@"; }
  psql_ -c "drop table if exists million; create table million as select i as id, 'row ' || i as name
            from generate_series(1, 1000000) i; alter table million add primary key (id); analyze million"
  for ((r = 1; r <= runs; r++)); do
    desk_session pg_run
  done
fi

# case, key in results, the peer's figure as issue 39 recorded it
while IFS='|' read -r label key peer; do
  ours=$(awk -v k="$key" '$1 == k { v[n++] = $2 } END { if (!n) { print "-"; exit }
      asort(v); print (n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2) }' "$results")
  ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }')
  printf '%-58s %10s %10s %8s\n' "$label" "$ours" "$peer" "$ratio"
done <<'EOF'
start to main window (ms)|start_ms|544
idle memory (MB)|idle_mb|106
1,000,000 rows: View/Edit Data to first rows (ms)|million_first_rows_ms|335
  the window does not answer (ms)|million_unanswered_ms|92
Ctrl+End to the last row painted (ms)|ctrl_end_painted_ms|225
  the window does not answer (ms)|ctrl_end_unanswered_ms|11
  PageUp x 20 after it: slowest press painted (ms)|page_up_worst_key_ms|21
  PageUp x 20 after it: the window does not answer (ms)|page_up_unanswered_ms|-
  memory after Ctrl+End (MB)|ctrl_end_mb|153
  memory over idle after Ctrl+End (MB)|ctrl_end_over_idle_mb|-
  memory over idle after the tab closes (MB)|after_close_over_idle_mb|-
200 MB BLOB: View/Edit Data, the window does not answer (ms)|big_unanswered_ms|15
  hex view open (ms)|hex_open_ms|750
  hex view Ctrl+End painted (ms)|hex_end_ms|-
  hex view Ctrl+End, the window does not answer (ms)|hex_end_unanswered_ms|12
  memory over idle with the hex view (MB)|hex_over_idle_mb|-
300 MB file loaded into the value and shown (ms)|load_settled_ms|860
  the window does not answer (ms)|load_unanswered_ms|-
  peak memory (MB)|load_peak_mb|417
  peak memory over idle (MB)|load_peak_over_idle_mb|-
PostgreSQL, 1,000,000 rows: first rows (ms)|pg_million_first_rows_ms|-
  Ctrl+End to the last row painted (ms)|pg_ctrl_end_painted_ms|-
  the window does not answer (ms)|pg_ctrl_end_unanswered_ms|-
  PageUp x 20 after it: slowest press painted (ms)|pg_page_up_worst_key_ms|21
  PageUp x 20 after it: the window does not answer (ms)|pg_page_up_unanswered_ms|-
1,000 pictures of 1 MB: first rows (ms)|pictures_first_rows_ms|5562
  memory (MB)|pictures_mb|1041
  scrolling them: worst key press (ms)|scroll_worst_key_ms|17
  the window does not answer (ms)|scroll_unanswered_ms|-
EOF
echo "(ours: median of $runs runs; peer: DB Browser for SQLite as issue 39 recorded it, not run here)"

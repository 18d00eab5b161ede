# Set-up and timing shared by the benchmark scripts that run ours against a peer; sourced.
#
#   bench_init DEFAULT-DIR     root, runs (BENCH_RUNS or $2, default 3), work (BENCH_DIR or
#                              DEFAULT-DIR, made)
#   bench_build TARGET...      release build of the targets in build-release ($build)
#   bench_services NAME...     postgres, mariadb: servers of the script's own, stopped on
#                              exit, unless PG_HOST / MARIA_HOST name running ones
#   pair CASE SETUP OURS PEER [CHECK]
#                              SETUP (shell text, ":" for none) then the command in the
#                              array named OURS, SETUP then PEER, in turn $runs times, so a
#                              drift of the machine's speed touches both alike; CHECK (a
#                              command given "ours" or "peer") checks each result after its
#                              last run. Prints minimum and median wall time, peak memory,
#                              and the ratios ours/peer of the medians and of the minimums
#                              (on a shared machine the minimums are the steadier figure).
#   wanted CASE                true when BENCH_ONLY is unset or a word of CASE

bench_init() {
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  runs=${BENCH_RUNS:-${2:-3}}
  work=${BENCH_DIR:-$1}
  mkdir -p "$work"
}

bench_build() {
  build=$root/build-release
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target "$@" >/dev/null
}

bench_services() {
  _bench_services=""
  local s
  for s in "$@"; do
    case $s in
      postgres) [ -n "${PG_HOST:-}" ] || _bench_services+=" $s" ;;
      mariadb) [ -n "${MARIA_HOST:-}" ] || _bench_services+=" $s" ;;
    esac
  done
  [ -n "$_bench_services" ] || return 0
  export SVC_DIR=$work/svc
  for s in $_bench_services; do bash "$root/scripts/services.sh" stop "$s" >/dev/null 2>&1 || true; done
  rm -f "$SVC_DIR/env"
  trap 'for s in $_bench_services; do bash "$root/scripts/services.sh" stop "$s" >/dev/null 2>&1; done' EXIT
  for s in $_bench_services; do bash "$root/scripts/services.sh" start "$s" >/dev/null; done
  set -a; . "$SVC_DIR/env"; set +a
}

# timed CMD...: "seconds peakKB" in $work/time.out (wall time from the shell's clock;
# time's own has 10 ms steps)
timed() {
  local t0=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/mem.out" "$@" >/dev/null 2>"$work/err.out" \
    || { cat "$work/err.out" >&2; echo "FAILED: $*" >&2; exit 1; }
  local t1=$EPOCHREALTIME
  echo "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }') $(tail -1 "$work/mem.out")" > "$work/time.out"
}

# summary TIMES PEAKS: "min median peakKB" of the runs
summary() {
  printf '%s\n' $1 | sort -g | awk -v m="$(printf '%s\n' $2 | sort -g | tail -1)" \
    '{a[NR]=$1} END {printf "%.4f %.4f %d\n", a[1], a[int((NR+1)/2)], m}'
}

wanted() { [ -z "${BENCH_ONLY:-}" ] || [[ "$1" == *"$BENCH_ONLY"* ]]; }

pair() {
  local _name=$1 _setup=$2 _check=${5:-:}
  local -n _ours=$3 _peer=$4
  wanted "$_name" || return 0
  local ot="" om="" pt="" pm="" i t m
  for ((i = 0; i < runs; i++)); do
    # the previous run's written pages must not be flushed on this run's time
    if [ "$_setup" != : ]; then eval "$_setup"; sync; fi
    timed "${_ours[@]}"; read -r t m < "$work/time.out"; ot+=" $t"; om+=" $m"
    if ((i == runs - 1)); then $_check ours; fi
    if [ "$_setup" != : ]; then eval "$_setup"; sync; fi
    timed "${_peer[@]}"; read -r t m < "$work/time.out"; pt+=" $t"; pm+=" $m"
    if ((i == runs - 1)); then $_check peer; fi
  done
  local omin omed omem pmin pmed pmem
  read -r omin omed omem <<< "$(summary "$ot" "$om")"; read -r pmin pmed pmem <<< "$(summary "$pt" "$pm")"
  printf '%-28s ours min %7.4fs med %7.4fs peak %7d KB | peer min %7.4fs med %7.4fs peak %7d KB | ratio med %.2f min %.2f\n' \
    "$_name" "$omin" "$omed" "$omem" "$pmin" "$pmed" "$pmem" \
    "$(awk -v a="$omed" -v b="$pmed" 'BEGIN{print (b>0)?a/b:0}')" "$(awk -v a="$omin" -v b="$pmin" 'BEGIN{print (b>0)?a/b:0}')"
}

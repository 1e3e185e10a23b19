#!/usr/bin/env bash
# What the screens of a real session cost, in one run of the real game in a real window (a
# private Xvfb, a fresh HOME): the frames a second the name entry shows beside the main
# menu's, with the processor time of the game's main thread a frame, and what a still screen
# (the story page's wait for a key, which draws nothing) costs the whole process, as a share
# of one core.  The figures of bench/README.md ("The screens of a session").
#
#   bench/screen_rates.sh [build-dir] [seconds]     (defaults: build, 3 seconds a figure)
#
# Every present is counted from outside: the game runs with the benchmarks' preload library
# (build/libbench_first_picture.so), which writes a line for each present to a descriptor.
# The keys are real key presses, each sent once the screen shows what the last one did.
set -euo pipefail
build=${1:-build}
seconds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
real_game=$(cd "$build" && pwd)/quillfen
preload=$(cd "$build" && pwd)/libbench_first_picture.so
[ -x "$real_game" ] && [ -f "$preload" ] || { echo "build the game and the benchmarks in $build first"; exit 1; }
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "no $tool: ./build.sh installs it"; exit 1; }
done
. "$here/../tests/support/private_xvfb.sh"

work=$(mktemp -d)
game_pid=
deadline=$(( SECONDS + 600 ))
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*" >&2; exit 1; }
in_time() { [ "$SECONDS" -lt "$deadline" ]; }
start_private_xvfb || fail "no private X server"
. "$here/../tests/support/screen_reading.sh"
. "$here/../tests/support/game_session.sh"

# The game with the preload, under its own process id (exec), its presents on descriptor 3.
presents=$work/presents
game=$work/game
printf '#!/bin/sh\nexec env LD_PRELOAD=%s QUILLFEN_BENCH_PRESENTS_FD=3 %s "$@" 3>>%s\n' \
  "$preload" "$real_game" "$presents" >"$game"
chmod +x "$game"
: >"$presents"

ticks=$(getconf CLK_TCK)
# Processor ticks of the main thread and of the whole process so far.
main_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/task/$game_pid/stat"; }
all_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }

# measure WHAT: frames a second over the next few seconds, and the main thread's time a frame.
measure() {
  local f0 f1 m0 m1 t0 t1 frames ms
  f0=$(wc -l <"$presents"); m0=$(main_ticks); t0=$(date +%s%N)
  sleep "$seconds"
  f1=$(wc -l <"$presents"); m1=$(main_ticks); t1=$(date +%s%N)
  frames=$(( f1 - f0 )); ms=$(( (t1 - t0) / 1000000 ))
  awk -v w="$1" -v f="$frames" -v ms="$ms" -v dm="$(( m1 - m0 ))" -v hz="$ticks" 'BEGIN {
    printf "%-28s %6.1f frames a second, main thread %6.2f ms a frame\n", w, f * 1000 / ms,
      (f > 0 ? dm * 1000 / hz / f : 0) }'
}

# still WHAT: the share of one core the whole process takes over the next few seconds.
still() {
  local a0 a1 t0 t1 f0 f1
  f0=$(wc -l <"$presents"); a0=$(all_ticks); t0=$(date +%s%N)
  sleep "$seconds"
  f1=$(wc -l <"$presents"); a1=$(all_ticks); t1=$(date +%s%N)
  awk -v w="$1" -v dt="$(( a1 - a0 ))" -v hz="$ticks" -v ns="$(( t1 - t0 ))" -v f="$(( f1 - f0 ))" 'BEGIN {
    printf "%-28s %6.1f %% of a core (%d presents meanwhile)\n", w, dt / hz * 1e11 / ns, f }'
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
start_game
measure "the name entry"
type_name
to_menu
measure "the main menu"
to_story
still "the story page's key wait"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

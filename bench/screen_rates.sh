#!/usr/bin/env bash
# What the screens of a real session cost, in one run of the real game in a real window (a
# private Xvfb, a fresh HOME), beside a bare SDL2 window presenting a picture 60 times a
# second (build/bench_bare_window) in the same run: for every screen that draws frame after
# frame, the frames a second it shows and the processor time a frame of the game's main
# thread and of the whole process (Mesa's rasteriser threads included), each beside the
# main menu's; and what a still screen (the story page's wait for a key, which draws
# nothing) costs the whole process, as a share of one core.  The figures of bench/README.md
# ("The screens of a session").
#
#   bench/screen_rates.sh [build-dir] [seconds]     (defaults: build, 3 seconds a figure)
#   QUILLFEN_BENCH_GAME=/path/to/other/quillfen bench/screen_rates.sh   # another build's game,
#                                                    # beside this build's bare window
#   QUILLFEN_BENCH_AUDIO=pulseaudio bench/screen_rates.sh   # the game's sound through a private
#                                                    # PulseAudio (a null sink), not SDL's dummy
#
# Every present is counted from outside: the game and the bare window run with the
# benchmarks' preload library (build/libbench_first_picture.so), which writes a line for
# each present to a descriptor.  The keys are real key presses, each sent once the screen
# shows what the last one did.  A screen is measured from a moment after it first showed
# (the exit dialog's dimming settles over its first frames), so each figure is of the screen
# as it waits for a key.  Every screen's line ends with the share of one core the whole
# process took meanwhile: a still screen presents nothing while it waits, so that share, beside
# the story page's, is its figure (its figures a frame are left out below 10 presents a second).
set -euo pipefail
build=${1:-build}
seconds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
real_game=${QUILLFEN_BENCH_GAME:-$(cd "$build" && pwd)/quillfen}
bare=$(cd "$build" && pwd)/bench_bare_window
preload=$(cd "$build" && pwd)/libbench_first_picture.so
[ -x "$real_game" ] && [ -x "$bare" ] && [ -f "$preload" ] || { echo "build the game and the benchmarks in $build first"; exit 1; }
audio=${QUILLFEN_BENCH_AUDIO:-dummy}
case $audio in dummy | pulseaudio) ;; *) echo "QUILLFEN_BENCH_AUDIO: dummy or pulseaudio, not '$audio'"; exit 1 ;; esac
for tool in Xvfb xdotool import $([ "$audio" = pulseaudio ] && echo pulseaudio pactl); do
  command -v "$tool" >/dev/null || { echo "no $tool: ./build.sh installs it"; exit 1; }
done
. "$here/../tests/support/private_xvfb.sh"

work=$(mktemp -d)
game_pid=
bare_pid=
deadline=$(( SECONDS + 900 ))
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  [ -n "$bare_pid" ] && kill -KILL "$bare_pid" 2>/dev/null || true
  stop_sound_server
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*" >&2; exit 1; }
in_time() { [ "$SECONDS" -lt "$deadline" ]; }
. "$here/../tests/support/private_pulse.sh"
sound=$work/pulse
start_private_xvfb || fail "no private X server"
if [ "$audio" = pulseaudio ]; then
  start_sound_server || fail "the sound server did not start"
  game_audio_driver=pulseaudio
fi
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
# Processor ticks of a process's main thread and of the whole process so far.
main_ticks() { awk '{print $14 + $15}' "/proc/$1/task/$1/stat"; }
all_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# sample PID PRESENTS: frames, main-thread ticks, all ticks and wall ns over the next few
# seconds, as "frames main all ms".
sample() {
  local f0 f1 m0 m1 a0 a1 t0 t1
  f0=$(wc -l <"$2"); m0=$(main_ticks "$1"); a0=$(all_ticks "$1"); t0=$(date +%s%N)
  sleep "$seconds"
  f1=$(wc -l <"$2"); m1=$(main_ticks "$1"); a1=$(all_ticks "$1"); t1=$(date +%s%N)
  echo "$(( f1 - f0 )) $(( m1 - m0 )) $(( a1 - a0 )) $(( (t1 - t0) / 1000000 ))"
}

# report WHAT FRAMES MAIN ALL MS: one line of figures; the menu's (menu_main, menu_all, in ms
# a frame) and the bare window's rate (bare_rate) are the measures beside it once known.
menu_main=
menu_all=
bare_rate=
report() {
  awk -v w="$1" -v f="$2" -v dm="$3" -v da="$4" -v ms="$5" -v hz="$ticks" \
    -v mm="$menu_main" -v ma="$menu_all" -v br="$bare_rate" 'BEGIN {
    rate = f * 1000 / ms
    m = (f > 0 ? dm * 1000 / hz / f : 0); a = (f > 0 ? da * 1000 / hz / f : 0)
    line = sprintf("%-30s %5.1f frames a second", w, rate)
    if (rate >= 10) {
      line = line sprintf(", main thread %6.2f ms, process %6.2f ms a frame", m, a)
      if (mm != "" && mm > 0) line = line sprintf("  (%.2f / %.2f x the menu)", m / mm, a / ma)
      if (br != "" && br > 0) line = line sprintf("  rate %.2f x the bare window", rate / br)
    }
    print line sprintf("; %5.1f %% of a core (main thread %4.1f %%)", da / hz * 1e5 / ms, dm / hz * 1e5 / ms) }'
}
# measure WHAT: the game's screen now, as report prints it.
measure() {
  local s
  s=$(sample "$game_pid" "$presents")
  # shellcheck disable=SC2086
  report "$1" $s
}

# still WHAT: the share of one core the whole process takes over the next few seconds.
still() {
  local a0 a1 t0 t1 f0 f1
  f0=$(wc -l <"$presents"); a0=$(all_ticks "$game_pid"); t0=$(date +%s%N)
  sleep "$seconds"
  f1=$(wc -l <"$presents"); a1=$(all_ticks "$game_pid"); t1=$(date +%s%N)
  awk -v w="$1" -v dt="$(( a1 - a0 ))" -v hz="$ticks" -v ns="$(( t1 - t0 ))" -v f="$(( f1 - f0 ))" 'BEGIN {
    printf "%-30s %6.1f %% of a core (%d presents meanwhile)\n", w, dt / hz * 1e11 / ns, f }'
}

# The bare window: presenting a whole-screen picture 60 times a second, measured alone.
bare_window() {
  local bare_presents=$work/bare_presents s
  : >"$bare_presents"
  env LD_PRELOAD="$preload" QUILLFEN_BENCH_PRESENTS_FD=3 QUILLFEN_BARE_KEEP_PRESENTING=1 SDL_VIDEODRIVER=x11 \
    "$bare" 3>>"$bare_presents" >/dev/null 2>&1 &
  bare_pid=$!
  while [ "$(wc -l <"$bare_presents")" -lt 30 ]; do
    in_time && kill -0 "$bare_pid" 2>/dev/null || fail "the bare window did not present"
    sleep 0.1
  done
  s=$(sample "$bare_pid" "$bare_presents")
  kill "$bare_pid" 2>/dev/null || true
  wait "$bare_pid" 2>/dev/null || true
  bare_pid=
  # shellcheck disable=SC2086
  report "$1" $s
  # shellcheck disable=SC2086
  set -- $s
  [ -n "$bare_rate" ] || bare_rate=$(awk -v f="$1" -v ms="$4" 'BEGIN { print f * 1000 / ms }')
}

# Where the screens below are told apart (besides game_session.sh's areas).
page_area=$story_area           # the text of the info, credits and story pages
options_area=400x320+407+156    # the options' rows
keys_page_area=600x200+200+180  # the key bindings' rows
score_area=600x200+200+200      # the score table

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; the game's sound: $audio"
bare_window "a bare SDL2 window"
start_game
measure "the name entry"
type_name
to_menu
sleep 0.5
s=$(sample "$game_pid" "$presents")
# shellcheck disable=SC2086
set -- $s
menu_main=$(awk -v f="$1" -v d="$2" -v hz="$ticks" 'BEGIN { print (f > 0 ? d * 1000 / hz / f : 0) }')
menu_all=$(awk -v f="$1" -v d="$3" -v hz="$ticks" 'BEGIN { print (f > 0 ? d * 1000 / hz / f : 0) }')
# shellcheck disable=SC2086
report "the main menu" $s

# The menu's buttons in turn (the highlight steps down from PLAY), each screen left again
# with Escape.
press Down "the highlight on INFO" "$menu_area"
press Return "the info page" "$page_area"
measure "the info page"
press Escape "the main menu" "$menu_area"
press Down "the highlight on OPTIONS" "$menu_area"
press Return "the options" "$options_area"
measure "the options"
for k in Down Down Down Down; do press "$k" "the options' next row" "$options_area"; done
press Return "the key bindings" "$keys_page_area"
measure "the key bindings"
press Escape "the options" "$keys_page_area"
press Escape "the main menu" "$menu_area"
press Down "the highlight on CREDITS" "$menu_area"
press Return "the credits page" "$page_area"
measure "the credits page"
press Escape "the main menu" "$menu_area"
press Down "the highlight on ONLINE SCORES" "$menu_area"
press Return "the score screen" "$score_area"
sleep 0.5
measure "the score screen"
press Escape "the main menu" "$menu_area"
press Escape "the menu's exit dialog" "$keys_area"
sleep 0.5
measure "the menu's exit dialog"
press n "the main menu" "$keys_area"
for k in Up Up Up Up; do press "$k" "the highlight going back to PLAY" "$menu_area"; done
press Return "the difficulty box" "$box_area"
measure "the difficulty box"
press Control_L "the story screen" "$story_area"
still "the story page's key wait"
# The game's exit dialog at once, ahead of play itself: left to play on while the script
# reads the screen, the hero may be caught before the Escape comes (a life-lost box, which
# waits for a key and presents nothing).
to_play
press Escape "the game's exit dialog" "$keys_area"
sleep 0.5
measure "the game's exit dialog"
press n "play again" "$keys_area"
measure "play (level 1)"
kill -KILL "$game_pid" 2>/dev/null || true
wait "$game_pid" 2>/dev/null || true
game_pid=
bare_window "the bare window again"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

#!/usr/bin/env bash
# Starts the real game with no display to show its window on, in a temporary HOME: it must end
# at once with the window error on standard error and status 255, rather than run unseen on a
# driver that draws into memory.  A video driver named in SDL_VIDEODRIVER is still used, even
# one that shows nothing.  Every run is bounded by a hard time limit.  How soon it ends is
# held to the processor time it took, which a busy machine does not stretch as it does the
# time on the clock.
set -uo pipefail
game=$1
home=$(mktemp -d)
mkdir -p "$home/Documents"
trap 'rm -rf "$home"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# $1: what the case is; the rest: the environment changes for the run.
expect_window_error() {
  local what=$1; shift
  local status took
  # The game's user and system time (TIMEFORMAT), on the group's standard error.
  took=$( { TIMEFORMAT='%3U %3S'; time env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME="$home" \
    SDL_AUDIODRIVER=dummy "$@" timeout -s KILL 20 "$game" >"$home/stdout.txt" 2>"$home/stderr.txt"
    echo "status $?" >"$home/status.txt"; } 2>&1 )
  status=$(sed -n 's/^status //p' "$home/status.txt")
  [ "$status" -eq 255 ] || fail "$what: exit status $status, not 255"
  grep -q "Could not open the 1024 by 768 game window" "$home/stderr.txt" || fail "$what: no window error"
  # The goal is well under a second of processor time; the bound leaves room for a slow one.
  awk -v t="$took" 'BEGIN { split(t, v, " "); exit !(v[1] + v[2] <= 5) }' || fail "$what: took $took s (user, system)"
  [ ! -e "$home/Documents/QuillfenSettings.dat" ] || fail "$what: settings saved"
  [ "$failed" -eq 0 ] || cat "$home/stderr.txt" >&2
}

expect_window_error "no display at all"
# A display that names no server: SDL's X11 driver fails and it would fall back likewise.
expect_window_error "a display nobody serves" DISPLAY=:987

# Chosen by name, the memory-only driver is honoured: start-up goes on past the window into
# the name prompt, which waits for keys for ever.
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen \
  timeout -s KILL 3 "$game" >"$home/stdout.txt" 2>"$home/stderr.txt"
status=$?
[ "$status" -eq 137 ] || fail "an explicit driver: ended with status $status before the time limit"
if grep -q "game window" "$home/stderr.txt"; then fail "an explicit driver: window error"; fi

[ "$failed" -eq 0 ] && echo "no-display checks passed"
exit "$failed"

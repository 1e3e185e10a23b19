#!/usr/bin/env bash
# A new player's first screen at an ordinary typing pace: the real game in a real window (a
# private X server, a fresh HOME, so it opens on the name entry), the default name erased and
# "quillfen12" typed with real key presses one key every 80 ms (five frames apart at 60
# frames a second), then Return to the menu and SIGTERM, whose save keeps the name.  Every
# letter must be kept, in order: the settings file holds "Quillfen12".  Several runs
# (QUILLFEN_TYPING_RUNS, default 3).
#
# The erasing keys are sent one at a time, each once the screen shows what the last did (see
# window_session.sh); the typed keys go at the player's pace, which is what is tested.  A time
# limit for each run (QUILLFEN_E2E_TIMEOUT seconds, default 300) ends one that never gets
# there.
set -euo pipefail
set -m  # a background job keeps SIGINT as a terminal's job would (see leave_signals.sh)
game=$1
runs=${QUILLFEN_TYPING_RUNS:-3}
limit=${QUILLFEN_E2E_TIMEOUT:-300}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/private_xvfb.sh
. "$here/../support/private_xvfb.sh"

deadline=$(( SECONDS + limit ))
work=$(mktemp -d)
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "$*" >&2; [ -f "$work/stderr.txt" ] && cat "$work/stderr.txt" >&2; exit 1; }
in_time() { [ "$SECONDS" -lt "$deadline" ]; }
start_private_xvfb || fail "no private X server"
# shellcheck source=../support/screen_reading.sh
. "$here/../support/screen_reading.sh"
# shellcheck source=../support/game_session.sh
. "$here/../support/game_session.sh"

typed=quillfen12
expected=Quillfen12
for run in $(seq 1 "$runs"); do
  deadline=$(( SECONDS + limit ))
  start_game
  for k in BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace; do
    key "$k"
    name=$(wait_changed "the name entry to take '$k'" "$name_area" "$name")
  done
  xdotool type --window "$win" --delay 80 "$typed"
  name=$(wait_changed "the name entry to show the typed name" "$name_area" "$name")
  to_menu
  kill -TERM "$game_pid"
  status=0
  while kill -0 "$game_pid" 2>/dev/null; do
    in_time || { show_stuck; fail "run $run: the game did not end on SIGTERM"; }
    sleep 0.01
  done
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" -eq 143 ] || fail "run $run: status $status, not 143 (death by SIGTERM)"
  settings="$home/Documents/QuillfenSettings.dat"
  [ -f "$settings" ] || fail "run $run: no settings file was saved"
  stored=$(stored_name "$settings")
  echo "run $run: typed '$typed' one key every 80 ms, the game kept '$stored'"
  [ "$stored" = "$expected" ] || fail "run $run: the settings file holds '$stored', not '$expected'"
done
echo "typing at a player's pace: $runs of $runs runs kept every letter, in $SECONDS s"

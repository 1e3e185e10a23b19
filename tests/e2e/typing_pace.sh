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
# limit for each run (QUILLFEN_E2E_TIMEOUT seconds, default 300, see e2e_prologue.sh) ends one
# that never gets there, and the game must end within 30 s of its SIGTERM.
set -euo pipefail
set -m  # a background job keeps SIGINT as a terminal's job would (see leave_signals.sh)
game=$1
runs=${QUILLFEN_TYPING_RUNS:-3}
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"
start_display

typed=quillfen12
expected=Quillfen12
for run in $(seq 1 "$runs"); do
  session
  for k in BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace; do
    key "$k"
    name=$(wait_changed "the name entry to take '$k'" "$name_area" "$name")
  done
  xdotool type --window "$win" --delay 80 "$typed"
  name=$(wait_changed "the name entry to show the typed name" "$name_area" "$name")
  to_menu
  sent=$(now_ms)
  kill -TERM "$game_pid"
  await_end "run $run: SIGTERM" "$sent"
  expect_status "run $run" 143 "death by SIGTERM"
  [ -f "$home/Documents/QuillfenSettings.dat" ] || fail "run $run: no settings file was saved"
  echo "run $run: typed '$typed' one key every 80 ms, the game kept '$(stored_name "$home/Documents/QuillfenSettings.dat")'"
  expect_saved "run $run" "$expected"
done
echo "typing at a player's pace: $runs of $runs runs kept every letter, in $SECONDS s"

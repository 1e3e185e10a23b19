#!/usr/bin/env bash
# A new player's first screen at an ordinary typing pace: the real game in a real window (a
# private X server, a fresh HOME, so it opens on the name entry), the default name erased and
# "quillfen12" typed with real key presses one key every 80 ms (five frames apart at 60
# frames a second), then Return to the menu and SIGTERM, whose save keeps the name.  Every
# letter must be kept, in order: the settings file holds "Quillfen12".  Several runs
# (QUILLFEN_TYPING_RUNS, default 3).
#
# The entry takes one character a frame and forgets the other presses of that frame, so at
# this pace a frame longer than the 80 ms between two keys loses one: the test holds the
# game's frames to keeping up with a player, not a busy machine's.  How long the game's main
# thread and its X server's waited for a core while the keys came is read from the kernel
# (schedstat): a run that lost a letter while they waited 40 ms or more tells nothing (a
# quiet machine's frame takes some 17 ms, so that much waiting can stretch one past 80) and
# is tried again, up to QUILLFEN_TYPING_TRIES tries (default three a run); a run that lost
# one without that fails.  When the tries run out first the script says so and ends with
# status 77, which CTest reports as skipped.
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

# held_back PID...: how long (ns) the main threads of these processes (the one that makes
# the game's frames, the X server's one that takes the keys and the frames in) have waited
# for a core so far, summed: the second field of their schedstat.
held_back() {
  local p ran waited slices sum=0
  for p in "$@"; do
    read -r ran waited slices 2>/dev/null <"/proc/$p/task/$p/schedstat" && sum=$(( sum + waited ))
  done
  echo "$sum"
}

typed=quillfen12
expected=Quillfen12
tries=${QUILLFEN_TYPING_TRIES:-$(( 3 * runs ))}
kept=0
try=0
while [ "$kept" -lt "$runs" ]; do
  if [ "$try" -ge "$tries" ]; then
    echo "SKIPPED: $kept of $runs runs told, $try tries: the machine held the game back every time"
    exit 77
  fi
  try=$(( try + 1 ))
  session
  for k in BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace; do
    key "$k"
    name=$(wait_changed "the name entry to take '$k'" "$name_area" "$name")
  done
  before=$(held_back "$game_pid" "$XVFB_PID")
  xdotool type --window "$win" --delay 80 "$typed"
  held=$(( ($(held_back "$game_pid" "$XVFB_PID") - before) / 1000000 ))
  name=$(wait_changed "the name entry to show the typed name" "$name_area" "$name")
  to_menu
  sent=$(now_ms)
  kill -TERM "$game_pid"
  await_end "try $try: SIGTERM" "$sent"
  expect_status "try $try" 143 "death by SIGTERM"
  [ -f "$home/Documents/QuillfenSettings.dat" ] || fail "try $try: no settings file was saved"
  stored=$(stored_name "$home/Documents/QuillfenSettings.dat")
  echo "try $try: typed '$typed' one key every 80 ms, the game kept '$stored' (held back $held ms while typed)"
  if [ "$stored" != "$expected" ] && [ "$held" -ge 40 ]; then
    echo "try $try: not told: the game and its X server waited $held ms for a core while the keys came"
    continue
  fi
  expect_saved "try $try" "$expected"
  kept=$(( kept + 1 ))
done
echo "typing at a player's pace: $kept of $runs runs kept every letter ($try tries), in $SECONDS s"

#!/usr/bin/env bash
# Starts the real game in a private X server with a temporary HOME, plays through the name
# prompt, the main menu and its exit dialog, the difficulty box and the story screen into a
# game with real key presses, leaves the game and the menu, and checks the exit status and
# the saved settings.
#
# No step waits a fixed time for what it needs (each looks again every 0.1 s until it is
# there), so a slow or busy machine only makes the run longer, up to its one time limit
# (QUILLFEN_E2E_TIMEOUT seconds, default 600), which ends a run that never gets there.
# Every key is sent on its own, and the next one only once the screen shows what the last
# one did: the name entry takes one character a frame, and a screen drops the presses made
# before it flushes the keyboard on entry, so a key sent early is lost.  Each screen is
# recognised by a part of it that the screen before does not show, read back from the X
# server until it appears.
set -euo pipefail
game=$1
out=$2
limit=${QUILLFEN_E2E_TIMEOUT:-600}
deadline=$(( SECONDS + limit ))
rm -rf "$out" && mkdir -p "$out"
home=$(mktemp -d)
mkdir -p "$home/Documents"
game_pid=
xvfb=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  # Wait for the server to be gone: until it has removed its socket and lock, a server
  # started next (by the next run) could be handed the same display number.
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$home"
}
trap cleanup EXIT

fail() { echo "$*" >&2; [ -f "$out/stderr.txt" ] && cat "$out/stderr.txt" >&2; exit 1; }
in_time() { [ "$SECONDS" -lt "$deadline" ]; }

# A display number nobody else holds: the server picks it and reports it.  -noreset: by
# default the server starts over whenever its last client leaves, and a client that comes
# in the middle of that (the game, after the check below) is turned away.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb=$!
until [ -s "$out/display" ]; do
  in_time && kill -0 "$xvfb" 2>/dev/null || fail "the X server did not start"
  sleep 0.1
done
export DISPLAY=:$(head -n1 "$out/display")
until xdpyinfo >/dev/null 2>&1; do
  in_time && kill -0 "$xvfb" 2>/dev/null || fail "the X server does not answer"
  sleep 0.1
done

# Only the X11 video driver: without it SDL would fall back to a driver with no window.
HOME=$home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" >"$out/stdout.txt" 2>"$out/stderr.txt" &
game_pid=$!

win=
while [ -z "$win" ]; do
  in_time && kill -0 "$game_pid" 2>/dev/null || fail "no game window appeared"
  sleep 0.1
  win=$(xdotool search --name "Quillfen: The Tinselgrab" 2>/dev/null | head -n1 || true)
done
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win" || true

# shellcheck source=../support/screen_reading.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/screen_reading.sh"
capture=root

# wait_shows WHAT GEOMETRY SUM: waits until that part of the screen reads exactly SUM.
wait_shows() {
  while in_time; do
    alive "$1"
    [ "$(area "$2")" = "$3" ] && return
    sleep 0.1
  done
  fail "timed out waiting for $1"
}
shot() {  # shot NAME: a screenshot of the whole screen, which must not be blank
  import -window root "$out/$1.png"
  local n
  n=$(convert "$out/$1.png" -format %k info:)
  echo "$1: $n colours"
  [ "$n" -gt 8 ] || fail "screen '$1' is blank"
}
differs() {  # differs A B: the two screenshots must differ in many pixels
  local n
  n=$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
  n=${n%% *}
  echo "$1 -> $2: $n pixels differ"
  [ "${n%.*}" -gt 5000 ] || fail "screen did not change from '$1' to '$2'"
}
# shellcheck source=../support/game_session.sh
. "$(cd "$(dirname "$0")" && pwd)/../support/game_session.sh"

wait_name_prompt
shot 1-name-prompt
# A first run opens the prompt on the default name "player1", and typing appends to it:
# erase its seven letters, then type the new name, one key per frame the screen shows.
for k in BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace t e s t e r; do
  key "$k"
  name=$(wait_changed "the name entry to take '$k'" "$name_area" "$name")
done
shot 1b-name-typed

menu_before=$(area "$menu_area")
key Return
menu=$(wait_changed "the main menu" "$menu_area" "$menu_before")
shot 2-main-menu
differs 1-name-prompt 2-main-menu

# The exit dialog over the menu, answered no: its key lines are the ones both exit dialogs
# show, the mark to look for later.
keys_menu=$(area "$keys_area")
key Escape
keys_dialog=$(wait_changed "the menu's exit dialog" "$keys_area" "$keys_menu")
shot 2b-menu-exit-dialog
key n
wait_shows "the main menu after answering no" "$menu_area" "$menu"

box_menu=$(area "$box_area")
key Return
difficulty=$(wait_changed "the difficulty box" "$box_area" "$box_menu")
shot 3-difficulty
differs 2-main-menu 3-difficulty

story_before=$(area "$story_area")
key Control_L
wait_changed "the story screen" "$story_area" "$story_before" >/dev/null
shot 4-story
differs 3-difficulty 4-story

status_before=$(area "$status_area")
key space
wait_changed "the game" "$status_area" "$status_before" >/dev/null
shot 5-game
differs 4-story 5-game

key Escape
wait_shows "the game's exit dialog" "$keys_area" "$keys_dialog"
shot 6-game-exit-dialog
key y
wait_shows "the main menu after the game" "$menu_area" "$menu"
shot 7-back-in-menu

key Escape
wait_shows "the menu's exit dialog" "$keys_area" "$keys_dialog"
key y

while kill -0 "$game_pid" 2>/dev/null; do
  in_time || fail "the game did not end"
  sleep 0.1
done
status=0
wait "$game_pid" || status=$?
game_pid=
echo "exit status $status"
[ "$status" -eq 0 ] || fail "the game ended with status $status"
settings="$home/Documents/QuillfenSettings.dat"
[ -f "$settings" ] || fail "no settings file was written"
# The name is the first text line, after nine 4-byte numbers; the prompt re-cases it "Tester".
stored=$(tail -c +37 "$settings" | sed -n '1{s/\r$//;p}')
[ "$stored" = "Tester" ] || fail "the typed name is not in the settings file (it holds '$stored')"
echo "e2e window session passed in $SECONDS s"

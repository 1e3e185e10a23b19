#!/usr/bin/env bash
# Starts the real game in a private X server with a temporary HOME, plays through the name
# prompt, the main menu and its exit dialog, the difficulty box and the story screen into a
# game with real key presses, leaves the game and the menu, and checks the exit status and
# the saved settings.
#
# No step waits a fixed time for what it needs (each looks again every 0.1 s until it is
# there), so a slow or busy machine only makes the run longer, up to its session's time
# limit (QUILLFEN_E2E_TIMEOUT seconds, default 600), which ends a run that never gets there;
# a failure names what it waited for and keeps the screen as it was ($out/failed.png).  Play
# does not wait for the script: see leave_play for what may come before the Escape does, and
# QUILLFEN_E2E_CAUGHT=1 to take that way for sure.
# Every key is sent on its own, and the next one only once the screen shows what the last
# one did: the name entry takes one character a frame, and a screen drops the presses made
# before it flushes the keyboard on entry, so a key sent early is lost.  Each screen is
# recognised by a part of it that the screen before does not show, read back from the X
# server until it appears.
set -euo pipefail
game=$1
out=$2
rm -rf "$out" && mkdir -p "$out"
# The screenshots, the game's output and its HOME stay in $out; its one session may take
# longer than the other scripts' (many screenshots and comparisons), 600 s by default.
keep_work=$out
session_default=600
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"
shots=$out
# The screen the size of the game's window, which start_game moves to the top left: the
# screenshots of the whole screen are the window's.
start_display 1024x768x24

# wait_shows WHAT GEOMETRY SUM: waits until that part of the screen reads exactly SUM.
wait_shows() {
  while in_time; do
    alive "$1"
    [ "$(area "$2")" = "$3" ] && return
    sleep 0.1
  done
  fail "timed out waiting for $1"
}
snap() { import -window root "$out/$1.png"; }  # snap NAME: the whole screen, as it is now
checked() {  # checked NAME: a screenshot taken, which must not be blank
  local n
  n=$(convert "$out/$1.png" -format %k info:)
  echo "$1: $n colours"
  [ "$n" -gt 8 ] || fail "screen '$1' is blank"
}
shot() { snap "$1"; checked "$1"; }  # shot NAME: a screenshot of the whole screen, not blank
differs() {  # differs A B: the two screenshots must differ in many pixels
  local n
  n=$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
  n=${n%% *}
  echo "$1 -> $2: $n pixels differ"
  [ "${n%.*}" -gt 5000 ] || fail "screen did not change from '$1' to '$2'"
}

# In play the hero's life goes on while the script reads the screen, and on a slow machine an
# elf may catch him (or the bonus run out) before the Escape comes: the death, then the
# life-lost box, which waits for any key, then play again with a life less.  An Escape sent
# during the death is forgotten as the box goes up, and one sent to the box only answers it.
# The box is told by its lines in cyan (drawn dark teal on the box: no red at all, some
# green) where the exit dialogs have their key lines (pink, no green at all) and play has
# none (some 4000 such pixels against none); the lives by the status line's "Lives: N" (the
# dialog and the box dim it too).
lives_area=256x16+320+5
teal() {  # teal GEOMETRY: how many pixels of that part are in the box's cyan
  import -window "$capture" -crop "$1" +repage png:- 2>/dev/null |
    convert png:- -fx '(r < 0.02 && g > 0.2) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
life_lost_box() { [ "$(teal "$keys_area")" -gt 400 ]; }
caught=0
# leave_play: Escape in play, sent again until the game's exit dialog shows, whatever the
# game did meanwhile: the life-lost box answered with Tab (a key neither play nor the dialog
# takes), and play again with a life less given a fresh Escape (the one sent was spent on
# the box, or forgotten as it went up).
leave_play() {
  local lives_sent= now
  while :; do
    in_time || fail "timed out waiting for the game's exit dialog (the hero caught $caught times)"
    alive "the game's exit dialog"
    [ "$(area "$keys_area")" = "$keys_dialog" ] && return
    if life_lost_box; then
      caught=$(( caught + 1 ))
      # The third catch is the last life: the box is the game over's, which goes to the menu.
      [ "$caught" -lt 3 ] || fail "the hero lost every life before the game's exit dialog came"
      echo "the hero was caught in play: the life-lost box, answered"
      snap "5b-life-lost-$caught"
      key Tab
      while life_lost_box; do
        in_time || fail "timed out waiting for the life-lost box to take its key"
        alive "the life-lost box to take its key"
        sleep 0.05
      done
      continue
    fi
    # Play, its lives read the same twice with neither the dialog nor the box over them: an
    # Escape is due when none was sent at these lives.
    now=$(area "$lives_area")
    if [ "$now" != "$lives_sent" ] && [ "$now" = "$(area "$lives_area")" ] && ! life_lost_box &&
      [ "$(area "$keys_area")" != "$keys_dialog" ]; then
      [ -z "$lives_sent" ] || echo "play again with a life less: the Escape was spent on the life-lost box, sent again"
      lives_sent=$now
      key Escape
    fi
    sleep 0.05
  done
}

new_session
start_game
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

# Into play and out again at once: the checks of the game's screenshot wait until the game
# is held in its exit dialog.
status_before=$(area "$status_area")
key space
wait_changed "the game" "$status_area" "$status_before" >/dev/null
snap 5-game
if [ -n "${QUILLFEN_E2E_CAUGHT:-}" ]; then
  # The way a slow machine leaves the game, made sure of: the hero left standing until an
  # elf catches him (or his bonus runs out).
  until life_lost_box; do
    in_time || fail "timed out waiting for the hero to be caught"
    alive "the hero to be caught"
    sleep 0.2
  done
fi
leave_play
shot 6-game-exit-dialog
checked 5-game
differs 4-story 5-game
key y
wait_shows "the main menu after the game" "$menu_area" "$menu"
shot 7-back-in-menu

key Escape
wait_shows "the menu's exit dialog" "$keys_area" "$keys_dialog"
key y

await_end "the Quit from the main menu"
echo "exit status $status"
expect_status "the Quit from the main menu" 0
# The name is the first text line, after nine 4-byte numbers; the prompt re-cases it "Tester".
expect_saved "the Quit from the main menu" Tester
echo "e2e window session passed in $SECONDS s"

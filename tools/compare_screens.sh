#!/usr/bin/env bash
# Compares two builds of the game picture by picture in a real window (a private Xvfb, Mesa's
# software OpenGL, a fresh HOME each): both are driven through the same screens with real key
# presses, each screen is read back from the X server once it has come to rest (read the same
# twice in a row), and the pictures of the two are compared pixel for pixel.  For a change that
# must not change what a player sees (how a screen is drawn, not what it draws).
#
#   tools/compare_screens.sh OLD_GAME NEW_GAME [OUT]    (OUT: where the pictures stay; default a
#                                                        temporary folder, removed at the end)
#
# The title's lamp flickers at random and its face turns on a timer, so their two boxes are
# left out of the pictures that show the title (the main menu, and the exit dialog over it);
# every other pixel must match.  Play and the game's own exit dialog move on by themselves and
# are left out: the headless test tests/frontend/still_screens_test.cpp compares every frame of
# those, and QUILLFEN_SHOTS with it keeps each Flip's digest for a comparison of two builds.
# Exits 1 when any picture differs.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OLD_GAME NEW_GAME [OUT]"; exit 2; }
old_game=$(realpath "$1")
new_game=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool import compare convert; do
  command -v "$tool" >/dev/null || { echo "no $tool: ./build.sh installs it"; exit 1; }
done
. "$here/../tests/support/private_xvfb.sh"

work=$(mktemp -d)
out=${3:-$work/pictures}
mkdir -p "$out"
game_pid=
deadline=0
cleanup() {
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  stop_private_xvfb
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$*" >&2; exit 1; }
in_time() { [ "$SECONDS" -lt "$deadline" ]; }
start_private_xvfb 1024x768x24 || fail "no private X server"
. "$here/../tests/support/screen_reading.sh"
. "$here/../tests/support/game_session.sh"

page_area=$story_area
options_area=400x320+407+156
keys_page_area=600x200+200+180
score_area=600x200+200+200
title_boxes="rectangle 141,73 195,127 rectangle 175,313 264,408"  # the lamp, the face

# shoot NAME [MASKED]: the screen as it is now, once it reads the same twice in a row.
shoot() {
  wait_changed "$1 at rest" 1024x768+0+0 "" >/dev/null
  import -window "$capture" "$work/shot.png"
  if [ -n "${2:-}" ]; then
    convert "$work/shot.png" -fill black -draw "$title_boxes" "$pictures/$1.png"
  else
    mv "$work/shot.png" "$pictures/$1.png"
  fi
}

# session LABEL GAME: the screens of one game, into $out/LABEL.
session() {
  pictures=$out/$1
  mkdir -p "$pictures"
  game=$2
  deadline=$(( SECONDS + 600 ))
  start_game
  type_name
  shoot 01-name-entry
  to_menu
  shoot 02-main-menu masked
  press Down "the highlight on INFO" "$menu_area"
  press Return "the info page" "$page_area"
  shoot 03-info
  press Escape "the main menu" "$menu_area"
  press Down "the highlight on OPTIONS" "$menu_area"
  press Return "the options" "$options_area"
  shoot 04-options
  press Down "the next row" "$options_area"
  press Down "the next row" "$options_area"
  press Return "the sound switched off" "$options_area"
  shoot 05-options-sound-off
  press Down "the next row" "$options_area"
  press Down "the next row" "$options_area"
  press Return "the key bindings" "$keys_page_area"
  shoot 06-key-bindings
  press Escape "the options" "$keys_page_area"
  press Escape "the main menu" "$menu_area"
  press Down "the highlight on CREDITS" "$menu_area"
  press Return "the credits page" "$page_area"
  shoot 07-credits
  press Escape "the main menu" "$menu_area"
  press Down "the highlight on ONLINE SCORES" "$menu_area"
  press Return "the score screen" "$score_area"
  shoot 08-score-screen
  # The name entry opens while Up is held (a press alone is taken for "any other key").
  local before
  before=$(area "$name_area")
  xdotool keydown --window "$win" Up
  name=$(wait_changed "the name entry" "$name_area" "$before")
  xdotool keyup --window "$win" Up
  key BackSpace
  name=$(wait_changed "the name entry to take BackSpace" "$name_area" "$name")
  press Return "the score screen" "$score_area"
  shoot 09-score-screen-name-edited
  press Escape "the main menu" "$menu_area"
  press Escape "the menu's exit dialog" "$keys_area"
  shoot 10-menu-exit-dialog masked
  press n "the main menu" "$keys_area"
  for k in Up Up Up Up; do press "$k" "the highlight going back to PLAY" "$menu_area"; done
  press Return "the difficulty box" "$box_area"
  shoot 11-difficulty
  press Left "EASY" "$box_area"
  shoot 12-difficulty-easy
  press Control_L "the story screen" "$story_area"
  shoot 13-story
  kill -KILL "$game_pid" 2>/dev/null || true
  wait "$game_pid" 2>/dev/null || true
  game_pid=
}

session old "$old_game"
session new "$new_game"
status=0
for picture in "$out"/old/*.png; do
  name=$(basename "$picture")
  differing=$(compare -metric AE "$picture" "$out/new/$name" null: 2>&1 || true)
  differing=${differing%% *}
  if [ "$differing" = 0 ]; then
    echo "same: $name"
  else
    echo "DIFFERENT: $name ($differing pixels)"
    status=1
  fi
done
exit $status

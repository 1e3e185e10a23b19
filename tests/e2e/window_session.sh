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
# does not wait for the script: see leave_play for what may come before the Escape does (a
# catch, a game over and the menu after it, a new game), and QUILLFEN_E2E_CAUGHT=1 to take
# those ways for sure; QUILLFEN_E2E_LATE_READS=1 makes every read of the screen a second late.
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
# wait_screen WHAT: looks until screen_now tells WHAT.
wait_screen() {
  local now=
  while :; do
    in_time || fail "timed out waiting for $1 (the screen: ${now:-none})"
    alive "$1"
    look
    now=$(screen_now)
    [ "$now" = "$1" ] && return
    sleep 0.05
  done
}
snap() { bounded import -window root "$out/$1.png"; }  # snap NAME: the whole screen, as it is now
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

# In play the hero's life goes on while the script reads the screen, and on a slow machine
# (or with every read late) the game may be anywhere by the time a key arrives: the hero
# caught by an elf or a cart (the hero starts again in the first cart's path, some six
# seconds of play before it comes), or his bonus run out, then his death and the life-lost
# box, which waits for any key; his last life's box the game over's, which any key but fire
# answers with the main menu.  So every step of play decides from one look at the screen
# (screen_now), never from reads one after the other, and each of those screens is a path
# the script goes on from.  A key is answered by the game at its next frame: an Escape sent
# in play whose dialog has not come after three new pictures of play was spent elsewhere (on
# the death, which forgets it, or on a box that came up first) and is sent again; never
# before, as an Escape in the dialog answers it.  Three: the first may have been drawn before
# the key came, the second by a frame that asked for keys before it came; the third was
# drawn after a look that came after the key, by a frame that asked for keys after that.
caught=0
games=1
games_over=0
menu_dialogs=0

# play_shown NAME: looks until play shows (after the key that starts it), kept as NAME.png.
play_shown() {
  local now
  while :; do
    in_time || fail "timed out waiting for the game (the screen: $now)"
    alive "the game"
    look
    now=$(screen_now)
    [ "$now" = play ] && { convert "$look_file" "$out/$1.png"; return; }
    sleep 0.05
  done
}
# held_on WHAT: after each look at a screen that is not what the script waits for, or is play:
# fails once the game has waited for a key on that same picture three looks in a row.  Play
# draws a new picture every frame (the elves, the carts, the lamps), and every screen that
# waits for a key and that play can come to is one the script answers: a picture that stays
# while the game waits is a screen the script did not recognise.
still=0 still_sum=
held_on() {
  local sum
  sum=$(seen 1024x768+0+0)
  if [ "$sum" = "$still_sum" ] && rests_in_key_wait; then still=$(( still + 1 )); else still=0; fi
  still_sum=$sum
  [ "$still" -lt 3 ] || { kept "5x-unknown-screen"; fail "the game waits for a key on a screen not recognised ($1, read as '$(screen_now)'; saved as 5x-unknown-screen.png)"; }
}
# kept NAME: the last look, kept as a screenshot NAME.png.
kept() { convert "$look_file" "$out/$1.png"; }

# new_game: from the main menu (the last game over) into play again, by the same keys.
new_game() {
  games=$(( games + 1 ))
  echo "game over: the main menu, a new game ($games)"
  press Return "the difficulty box of game $games" "$box_area"
  press Control_L "the story screen of game $games" "$story_area"
  key space
  play_shown "5c-game-$games"
}

# leave_play: from play to the game's exit dialog, whatever the game does meanwhile: the
# boxes answered with Tab (a key that play, the dialogs and the menu leave alone), the menu
# after a game over taken into a new game, the menu's exit dialog (an Escape that came to the
# menu) answered no.
leave_play() {
  local now was= sent= pictures=0 last= sum menu_pictures=0 menu_last=
  while :; do
    in_time || fail "timed out waiting for the game's exit dialog ($games games, $games_over over, the hero caught $caught times; the screen: ${now:-none})"
    alive "the game's exit dialog"
    look
    now=$(screen_now)
    case $now in
      "the game's exit dialog") return ;;
      "the life-lost box" | "the game-over box")
        # Once a box shows, sent again at each look that still shows it: a key sent in the
        # box's first moments is forgotten with the presses of play.
        if [ "$now" != "$was" ]; then
          caught=$(( caught + 1 ))
          if [ "$now" = "the game-over box" ]; then
            games_over=$(( games_over + 1 ))
            echo "the hero lost his last life: the game-over box, answered"
            kept "5d-game-over-$games_over"
          else
            echo "the hero was caught in play: the life-lost box, answered"
            kept "5b-life-lost-$caught"
          fi
        fi
        key Tab
        sent= ;;
      "the main menu")
        # Taken into a new game only once it has drawn three new pictures since the script
        # first saw it: a late Escape (meant for play, or the caught session's own) may have
        # come to the menu just before a look that still shows the menu without its exit
        # dialog, and the Return of a new game would then answer that dialog yes.
        sum=$(seen 1024x768+0+0)
        if [ "$was" != "$now" ]; then
          menu_pictures=0 menu_last=$sum
        elif [ "$sum" != "$menu_last" ]; then
          menu_pictures=$(( menu_pictures + 1 )) menu_last=$sum
        fi
        if [ "$menu_pictures" -ge 3 ]; then new_game; sent=; now=play; fi ;;
      "the menu's exit dialog")
        # Answered again at each look that still shows it (n is no key of play or the menu).
        if [ "$now" != "$was" ]; then
          menu_dialogs=$(( menu_dialogs + 1 ))
          echo "an Escape came to the menu: its exit dialog (told by the title picture under it), answered no"
          kept "5e-menu-exit-dialog-$games"
        fi
        key n
        sent= ;;
      play)
        held_on "waiting for the game's exit dialog"
        sum=$(seen 1024x768+0+0)
        if [ -z "$sent" ]; then
          key Escape
          sent=1 pictures=0 last=$sum
        elif [ "$sum" != "$last" ]; then
          pictures=$(( pictures + 1 ))
          last=$sum
          if [ "$pictures" -ge 3 ]; then
            echo "play went on past the Escape: it was spent on the death or a box, sent again"
            sent=
          fi
        fi ;;
      *) held_on "waiting for the game's exit dialog" ;;
    esac
    was=$now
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
# show, the mark to look for later; what lies under it tells it from the game's.
keys_menu=$(area "$keys_area")
key Escape
keys_dialog=$(wait_changed "the menu's exit dialog" "$keys_area" "$keys_menu")
shot 2b-menu-exit-dialog
look
[ "$(screen_now)" = "the menu's exit dialog" ] || fail "the menu's exit dialog reads as $(screen_now)"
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

# Into play and out again at once: the game's screenshot is the first look that shows play,
# and its checks wait until the game is held in its exit dialog.
key space
play_shown 5-game
if [ -n "${QUILLFEN_E2E_CAUGHT:-}" ]; then
  # The ways a slow machine's script finds the game, made sure of: the hero left standing
  # until an elf or a cart catches him (or his bonus runs out), every life, each box answered
  # with Tab; at the menu after the game over an Escape, as a late one meant for play comes
  # there: its exit dialog must not pass for the game's, and a new game must follow.
  now=
  until [ "$now" = "the main menu" ]; do
    in_time || fail "timed out waiting for the hero to lose every life ($caught caught; the screen: ${now:-none})"
    alive "the hero to lose every life"
    was=$now
    look
    now=$(screen_now)
    case $now in
      "the life-lost box")
        [ "$was" = "$now" ] || { caught=$(( caught + 1 )); echo "the hero was caught: the life-lost box, answered"; kept "5b-life-lost-$caught"; }
        key Tab ;;
      "the game-over box")
        [ "$was" = "$now" ] || { caught=$(( caught + 1 )) games_over=$(( games_over + 1 )); echo "the hero lost his last life: the game-over box, answered"; kept "5d-game-over"; }
        key Tab ;;
      "the main menu") ;;
      *) held_on "waiting for the hero to lose every life" ;;
    esac
    sleep 0.2
  done
  [ "$caught" = 3 ] && [ "$games_over" = 1 ] || fail "the hero's three lives: $caught boxes seen, $games_over of them the game over's"
  key Escape
fi
leave_play
if [ -n "${QUILLFEN_E2E_CAUGHT:-}" ] && { [ "$menu_dialogs" != 1 ] || [ "$games" != 2 ]; }; then
  fail "after the game over: the menu's exit dialog seen $menu_dialogs times and $games games played, not once and 2"
fi
echo "the game's exit dialog after $games games ($games_over over), the hero caught $caught times"
shot 6-game-exit-dialog
checked 5-game
differs 4-story 5-game
key y
wait_shows "the main menu after the game" "$menu_area" "$menu"
shot 7-back-in-menu

key Escape
wait_screen "the menu's exit dialog"
key y

await_end "the Quit from the main menu"
echo "exit status $status"
expect_status "the Quit from the main menu" 0
# The name is the first text line, after nine 4-byte numbers; the prompt re-cases it "Tester".
expect_saved "the Quit from the main menu" Tester
echo "e2e window session passed in $SECONDS s"

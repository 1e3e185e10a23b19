#!/usr/bin/env bash
# Starts the real game in a private X server with a temporary HOME, plays through the name
# prompt, the main menu, the difficulty box and the story screen into a game with real key
# presses, checks each screen from a screenshot, then leaves the game and the menu and checks
# the exit status and the saved settings.
set -euo pipefail
game=$1
out=$2
rm -rf "$out" && mkdir -p "$out"
home=$(mktemp -d)
mkdir -p "$home/Documents"
disp=:$(( 120 + RANDOM % 100 ))
Xvfb "$disp" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export DISPLAY=$disp
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

HOME=$home SDL_AUDIODRIVER=dummy "$game" >"$out/stdout.txt" 2>"$out/stderr.txt" &
game_pid=$!

win=
for _ in $(seq 150); do
  win=$(xdotool search --name "Quillfen: The Tinselgrab" 2>/dev/null | head -n1 || true)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no game window appeared"; cat "$out/stderr.txt"; exit 1; }
sleep 1.5

shot() {  # shot NAME: a screenshot of the whole screen, then check it is not blank
  import -window root "$out/$1.png"
  local colours
  colours=$(convert "$out/$1.png" -format %k info:)
  echo "$1: $colours colours"
  [ "$colours" -gt 8 ] || { echo "screen '$1' is blank"; exit 1; }
}
differs() {  # differs A B: the two screens must differ in many pixels
  local n
  n=$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1 || true)
  n=${n%% *}
  echo "$1 -> $2: $n pixels differ"
  [ "${n%.*}" -gt 5000 ] || { echo "screen did not change from '$1' to '$2'"; exit 1; }
}
key() { xdotool key --window "$win" --delay 120 "$@"; sleep 0.6; }
typeit() { xdotool type --window "$win" --delay 150 "$1"; sleep 0.4; }

xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win" || true
shot 1-name-prompt
# A first run opens the prompt on the default name "player1" and typing appends to it, so
# erase that name first (ten presses are more than enough).
key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
typeit "tester"
key Return
sleep 1
shot 2-main-menu
differs 1-name-prompt 2-main-menu
key Return
sleep 0.8
shot 3-difficulty
differs 2-main-menu 3-difficulty
key Control_L
sleep 1
shot 4-story
differs 3-difficulty 4-story
key space
sleep 1.5
shot 5-game
differs 4-story 5-game
key Escape
sleep 0.5
key y
sleep 1.5
shot 6-back-in-menu
key Escape
sleep 0.5
key y

status=0
for _ in $(seq 100); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$game_pid" 2>/dev/null; then echo "the game did not end"; exit 1; fi
wait "$game_pid" || status=$?
game_pid=
echo "exit status $status"
[ "$status" -eq 0 ] || { cat "$out/stderr.txt"; exit 1; }
settings="$home/Documents/QuillfenSettings.dat"
[ -f "$settings" ] || { echo "no settings file was written"; exit 1; }
# The name is the first text line, after nine 4-byte numbers; the prompt re-cases it "Tester".
name=$(tail -c +37 "$settings" | sed -n '1{s/\r$//;p}')
[ "$name" = "Tester" ] || { echo "the typed name is not in the settings file (it holds '$name')"; exit 1; }
echo "e2e window session passed"

#!/usr/bin/env bash
# The desktop ending the real game in a real window (a private X server, a temporary HOME):
# SIGTERM, SIGINT and SIGHUP sent on the name entry (a name half typed), the main menu, the
# story screen's wait for a key and in play.  Each must end the game by that signal (status
# 128 + its number, as the shell reports a death by it) with the settings file saved: the
# name typed shows in it.  A SIGHUP ignored by whoever started the game (nohup) stays
# ignored: the game goes on taking keys after it, and a SIGTERM then ends it.
#
# Every key is sent on its own, and the next one only once the screen shows what the last
# one did (see window_session.sh); the end of the game is waited for, never slept over.  How
# long each end took from the signal is printed (the headless tests hold the program to
# acting at its first event intake or wait after a signal; the figure here is the real one).
# One overall time limit (QUILLFEN_E2E_TIMEOUT seconds, default 600) ends a run that never
# gets there.
set -euo pipefail
# Job control on: a job started in the background of a script otherwise starts with SIGINT
# ignored (as the shell does for such jobs), which the game rightly keeps ignored.
set -m
game=$1
limit=${QUILLFEN_E2E_TIMEOUT:-600}
deadline=$(( SECONDS + limit ))
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/private_xvfb.sh
. "$here/../support/private_xvfb.sh"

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
# What a game that does not end is doing: its state and, where gdb is at hand, its threads.
show_stuck() {
  ps -o pid,stat,wchan:32,etime,cmd -p "$game_pid" >&2 || true
  command -v gdb >/dev/null && gdb -p "$game_pid" -batch -ex "thread apply all bt 25" 2>/dev/null |
    grep -E '^(#|Thread)' >&2 || true
}

start_private_xvfb || fail "no private X server"

# shellcheck source=../support/screen_reading.sh
. "$here/../support/screen_reading.sh"

key() { xdotool key --window "$win" "$1"; }

# start_game [ignored signal]: the game on a fresh HOME, up to its name prompt.
start_game() {
  home="$work/home"
  rm -rf "$home" && mkdir -p "$home/Documents"
  if [ -n "${1:-}" ]; then
    ( trap '' "$1"; exec env HOME="$home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" ) \
      >"$work/stdout.txt" 2>"$work/stderr.txt" &
  else
    HOME=$home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$game" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  fi
  game_pid=$!
  win=
  capture=
  while [ -z "$win" ]; do
    in_time && kill -0 "$game_pid" 2>/dev/null || fail "no game window appeared"
    sleep 0.05
    win=$(xdotool search --pid "$game_pid" --name "Quillfen: The Tinselgrab" 2>/dev/null | head -n1 || true)
  done
  capture=$win
  xdotool windowmove --sync "$win" 0 0 2>/dev/null || true
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus "$win" 2>/dev/null || true
  while [ "$(colours "$name_area")" -le 2 ]; do
    in_time || fail "timed out waiting for the name prompt"
    alive "the name prompt"
    sleep 0.05
  done
  name=$(wait_changed "the name prompt" "$name_area" "")
}

# The default name erased and "qu" typed: the prompt shows it as "Qu".
type_name() {
  local k
  for k in BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace q u; do
    key "$k"
    name=$(wait_changed "the name entry to take '$k'" "$name_area" "$name")
  done
}
# press KEY WHAT GEOMETRY: presses KEY and waits until that part of the screen has changed.
press() {
  local before
  before=$(area "$3")
  key "$1"
  wait_changed "$2" "$3" "$before" >/dev/null
}
to_menu() { press Return "the main menu" "$menu_area"; }
to_story() {
  press Return "the difficulty box" "$box_area"
  press Control_L "the story screen" "$story_area"
}
to_play() { press space "the game" "$status_area"; }

# end_by SIGNAL WHAT: sends it, waits for the game to end, checks the status and the name.
end_by() {
  local sig=$1 what=$2 number status=0 sent ended stored
  number=$(kill -l "$sig")
  sent=$(date +%s%N)
  kill -s "$sig" "$game_pid"
  while kill -0 "$game_pid" 2>/dev/null; do
    in_time && [ $(( $(date +%s%N) - sent )) -lt 30000000000 ] || { show_stuck; fail "$what: the game did not end on $sig"; }
    sleep 0.01
  done
  ended=$(date +%s%N)
  wait "$game_pid" || status=$?
  game_pid=
  echo "$what: $sig ended the game in $(( (ended - sent) / 1000000 )) ms, status $status"
  [ "$status" -eq $(( 128 + number )) ] || fail "$what: status $status, not $(( 128 + number )) (death by $sig)"
  settings="$home/Documents/QuillfenSettings.dat"
  [ -f "$settings" ] || fail "$what: no settings file was saved"
  stored=$(tail -c +37 "$settings" | sed -n '1{s/\r$//;p}')
  [ "$stored" = "Qu" ] || fail "$what: the typed name is not in the settings file (it holds '$stored')"
}

for sig in TERM INT HUP; do
  start_game; type_name; end_by "$sig" "SIG$sig on the name entry"
  start_game; type_name; to_menu; end_by "$sig" "SIG$sig on the main menu"
  start_game; type_name; to_menu; to_story; end_by "$sig" "SIG$sig on the story's key wait"
  start_game; type_name; to_menu; to_story; to_play; end_by "$sig" "SIG$sig in play"
done

# Ignored when the game started: a SIGHUP changes nothing, the next key still types.
start_game HUP
type_name
kill -s HUP "$game_pid"
to_menu
end_by TERM "SIGTERM after an ignored SIGHUP"
echo "leave signals in a real window passed in $SECONDS s"

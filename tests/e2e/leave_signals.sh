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
# Each session of the game (13 of them) has a time limit of its own (QUILLFEN_E2E_TIMEOUT
# seconds, default 300), which ends one that never gets there: a busy machine slows every
# session alike (alone one takes 7 to 14 s; at a load of 26 to 30 on 8 cores over a minute),
# so no one limit of the whole run holds there.  The X server's start has its own
# (QUILLFEN_XVFB_TIMEOUT); CTest's TIMEOUT for this script is above the sum of them all.
set -euo pipefail
# Job control on: a job started in the background of a script otherwise starts with SIGINT
# ignored (as the shell does for such jobs), which the game rightly keeps ignored.
set -m
game=$1
limit=${QUILLFEN_E2E_TIMEOUT:-300}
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
start_private_xvfb || fail "no private X server"
# session [SIGNAL]: start_game, with the session's own time limit from now on.
session() { deadline=$(( SECONDS + limit )); start_game "$@"; }

# shellcheck source=../support/screen_reading.sh
. "$here/../support/screen_reading.sh"

# shellcheck source=../support/game_session.sh
. "$here/../support/game_session.sh"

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
  stored=$(stored_name "$settings")
  [ "$stored" = "Qu" ] || fail "$what: the typed name is not in the settings file (it holds '$stored')"
}

for sig in TERM INT HUP; do
  session; type_name; end_by "$sig" "SIG$sig on the name entry"
  session; type_name; to_menu; end_by "$sig" "SIG$sig on the main menu"
  session; type_name; to_menu; to_story; end_by "$sig" "SIG$sig on the story's key wait"
  session; type_name; to_menu; to_story; to_play; end_by "$sig" "SIG$sig in play"
done

# Ignored when the game started: a SIGHUP changes nothing, the next key still types.
session HUP
type_name
kill -s HUP "$game_pid"
to_menu
end_by TERM "SIGTERM after an ignored SIGHUP"
echo "leave signals in a real window passed in $SECONDS s"

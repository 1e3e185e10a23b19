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
# seconds, default 300, see e2e_prologue.sh); the X server's start has its own
# (QUILLFEN_XVFB_TIMEOUT).  A signal in play may find the hero caught by an elf, on the
# life-lost box: a key wait like the story's, which ends by a signal and saves alike.
set -euo pipefail
# Job control on: a job started in the background of a script otherwise starts with SIGINT
# ignored (as the shell does for such jobs), which the game rightly keeps ignored.
set -m
game=$1
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"
start_display

# end_by SIGNAL WHAT: sends it, waits for the game to end, checks the status and the name.
end_by() {
  local sig=$1 what=$2 number sent
  number=$(kill -l "$sig")
  sent=$(now_ms)
  kill -s "$sig" "$game_pid"
  await_end "$what" "$sent"
  echo "$what: $sig ended the game in $(( ended - sent )) ms, status $status"
  expect_status "$what" $(( 128 + number )) "death by $sig"
  expect_saved "$what" Qu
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

#!/usr/bin/env bash
# The real game in a real window (a private X server, a fresh HOME) playing through a real
# PulseAudio server of its own (a private one with a null sink, started here), while that
# server stops answering or goes:
#
#   stopped, then SIGTERM   on the name entry (a name typed) the server is stopped (SIGSTOP,
#                           as a frozen or hung sound server) and, once SDL's sound thread
#                           hangs waiting on it, the game is sent SIGTERM: it must save the
#                           typed name and end by the signal (status 143)
#   stopped, then Quit      the same, but the game is then taken on to the main menu and left
#                           through its exit dialog (Escape, then Y): it must answer the keys,
#                           save and end with status 0
#   killed                  on the main menu the server is killed (SIGKILL): the game goes on
#                           without sound, says so once, answers the next key (Escape opens
#                           the exit dialog) and Return then ends it with status 0, the
#                           settings saved
#   killed at the start     the server killed just before the game starts on it: the game
#                           says once that the sound could not be started and goes on without
#                           it, takes a typed name, and a SIGTERM saves it and ends the game by
#                           the signal
#   stopped from the start  the server stopped before the game starts and kept stopped: the
#                           game gives up on its sound device and draws the name prompt while
#                           the server is still stopped, says on standard error that it goes on
#                           without sound, takes a typed name, and a SIGTERM then saves it and
#                           ends the game by the signal; the same again, left by a Quit from
#                           the main menu (status 0), with the device's open still hung
#
# SDL's sound thread waits on a PulseAudio server without a time limit, and closing the
# device joins that thread: the game's end must not wait on it.  How long each end took
# after the save (the settings file appearing) is printed.  Everything is waited for as a
# state (the server answering, the game's stream on it, the server stopped and the sound
# thread hung in it, the screen changed, the game gone); a game that has not ended 30 s
# after it was told to is shown (its state and threads) and fails.  Where the sound went,
# the game must have said so once, and no more than once in any session.  Each of the six
# sessions (a sound server and a game) has a time limit of its own (QUILLFEN_E2E_TIMEOUT
# seconds, default 300, see e2e_prologue.sh).  The stopped server is let go and killed on
# any exit.  A game that gave up on its sound device before the server was stopped (a busy
# machine held the open past its 2 s) is started again, up to 4 times a session; when every
# try was held so, the script ends with 77 (skipped).
set -euo pipefail
game=$1
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"
game_audio_driver=pulseaudio
# shellcheck source=../support/private_pulse.sh
. "$e2e_support/private_pulse.sh"
sound=$work/pulse
cleanup_more() { stop_sound_server; }
show_more() { [ -f "$sound/log.txt" ] && sed 's/^/  sound server: /' "$sound/log.txt"; }
start_display

# A session: a fresh sound server and the game started on it, waited for until its stream
# plays there (a game that fell back to silence, or to another server, would prove nothing).
# A machine that holds the device's open past its 2 s (a busy one) makes the game go on
# silent, as it should, and no stream comes: that game is ended and the start tried again
# on a fresh server, up to 4 times within the session's limit.  When every try was held so,
# the script ends with 77, which CTest reports as skipped.
start_game_on_server() {
  local try
  new_session
  for try in 1 2 3 4; do
    start_sound_server || fail "the sound server did not start"
    start_game
    stream_plays && return 0
    echo "try $try: the game gave up on its sound device (its open took over 2 s on this busy machine);" \
      "it is started again on a fresh server" >&2
    kill -KILL "$game_pid" 2>/dev/null || true
    { wait "$game_pid" || true; } 2>/dev/null
    game_pid=
    stop_sound_server
  done
  echo "SKIPPED: in every one of 4 tries the machine held the game's sound device open past its 2 s," \
    "so no session of a stopped sound server could be made" >&2
  exit 77
}

# Waits until the game's stream plays on the server (true), or the game gave up on its
# device and went on silent (false).
stream_plays() {
  until sound_ctl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$game_pid\""; do
    in_time || { sound_ctl list clients >&2 || true; fail "the game plays no stream on the private sound server"; }
    ! grep -q "^Warning: the sound device did not open within 2 s" "$work/stderr.txt" || return 1
    alive "its stream on the sound server"
    sleep 0.05
  done
}

# True while the game's sound thread (SDL's) waits on the server without a time limit: in
# ppoll with no timeout (or poll with -1).  With the server stopped, nothing wakes it again.
sound_thread_hung() {
  local t nr a1 a2 a3 rest
  for t in /proc/"$game_pid"/task/*; do
    case $(cat "$t/comm" 2>/dev/null) in SDLAudioP*) ;; *) continue ;; esac
    read -r nr a1 a2 a3 rest <"$t/syscall" 2>/dev/null || continue
    { [ "$nr" = 7 ] && { [ "$a3" = 0xffffffff ] || [ "$a3" = 0xffffffffffffffff ]; }; } ||
      { [ "$nr" = 271 ] && [ "$a3" = 0x0 ]; } && return 0
  done
  return 1
}

# The server stopped (SIGSTOP), waited for until the game's sound thread hangs in it (seen
# so twice running, past any reply the server sent before it stopped).
stop_server() {
  kill -STOP "$sound_pid"
  until [ "$(sed 's/.*) //' "/proc/$sound_pid/stat" | cut -d' ' -f1)" = T ]; do
    in_time || fail "the sound server did not stop"
    sleep 0.01
  done
  until sound_thread_hung && sleep 0.05 && sound_thread_hung; do
    in_time || { show_stuck; fail "the game's sound thread never waited on the stopped server"; }
    alive "its sound thread to wait on the stopped server"
    sleep 0.05
  done
}

# wait_end WHAT STATUS: waits until the game ends (told to end just now), then checks its
# status and the name the settings file holds, and prints how long after the save it ended.
wait_end() {
  await_end "$1" "$(now_ms)"
  expect_status "$1" "$2"
  expect_saved "$1" Qu
  echo "$1: status $status, ended $(( ended - saved_at )) ms after the save"
}

# told_once WHAT [LINE]: the game said LINE (a whole line, a grep pattern) once, and nothing
# else about going on without sound; without LINE, it said nothing of the kind.
told_once() {
  local told
  told=$(grep -c -e "the game goes on without sound" "$work/stderr.txt" || true)
  if [ -z "${2:-}" ]; then
    [ "$told" -eq 0 ] || fail "$1: the game said it goes on without sound, its sound device never lost"
    return 0
  fi
  [ "$told" -eq 1 ] && grep -q -x -e "$2" "$work/stderr.txt" ||
    fail "$1: the game did not say once that it goes on without sound ('$2'), but $told times"
}

# The save is timed from the file's appearing: there must be none before the end.
no_save_yet() { [ ! -e "$home/Documents/QuillfenSettings.dat" ] || fail "$1: the settings were saved before the end"; }

start_game_on_server
type_name
stop_server
no_save_yet "SIGTERM, the sound server stopped"
kill -TERM "$game_pid"
wait_end "SIGTERM on the name entry, the sound server stopped" 143
told_once "SIGTERM on the name entry, the sound server stopped"
stop_sound_server

start_game_on_server
type_name
stop_server
to_menu
press Escape "the exit dialog" "$keys_area"
no_save_yet "Quit, the sound server stopped"
key y
wait_end "Quit from the main menu, the sound server stopped" 0
told_once "Quit from the main menu, the sound server stopped"
stop_sound_server

start_game_on_server
type_name
to_menu
kill -KILL "$sound_pid"
{ wait "$sound_pid" || true; } 2>/dev/null
sound_pid=
press Escape "the exit dialog after the sound server was killed" "$keys_area"
key Return
wait_end "Quit from the main menu, the sound server killed" 0
told_once "the sound server killed" \
  "Warning: the sound stopped (the sound device was lost: its sound server went away); the game goes on without sound"
stop_sound_server

# Killed just before the start: SDL finds no server to open the device on.
new_session
start_sound_server || fail "the sound server did not start"
kill -KILL "$sound_pid"
{ wait "$sound_pid" || true; } 2>/dev/null
sound_pid=
start_game
type_name
kill -TERM "$game_pid"
wait_end "SIGTERM on the name entry, the sound server killed before the start" 143
told_once "the sound server killed before the start" \
  "Warning: the sound could not be started (.*); the game goes on without sound"
stop_sound_server

# A server stopped before the start: the first picture must not wait for it.  How long the
# name prompt took to show is printed (a figure, not a check).
server_state() { sed 's/.*) //' "/proc/$sound_pid/stat" | cut -d' ' -f1; }
start_on_stopped_server() {
  new_session
  start_sound_server || fail "the sound server did not start"
  kill -STOP "$sound_pid"
  until [ "$(server_state)" = T ]; do
    in_time || fail "the sound server did not stop"
    sleep 0.01
  done
  local started
  started=$(now_ms)
  start_game
  echo "$1: the name prompt showed $(( $(now_ms) - started )) ms after the start"
  [ "$(server_state)" = T ] || fail "$1: the sound server was let go before the name prompt showed"
  told_once "$1" "Warning: the sound device did not open within 2 s (.*); the game goes on without sound"
}
start_on_stopped_server "SIGTERM, the sound server stopped from the start"
type_name
no_save_yet "SIGTERM, the sound server stopped from the start"
kill -TERM "$game_pid"
wait_end "SIGTERM on the name entry, the sound server stopped from the start" 143
stop_sound_server

start_on_stopped_server "Quit, the sound server stopped from the start"
type_name
to_menu
press Escape "the exit dialog" "$keys_area"
no_save_yet "Quit, the sound server stopped from the start"
key y
wait_end "Quit from the main menu, the sound server stopped from the start" 0
told_once "Quit, the sound server stopped from the start" \
  "Warning: the sound device did not open within 2 s (.*); the game goes on without sound"
echo "a stopped or killed sound server held no end in $SECONDS s"

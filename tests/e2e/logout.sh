#!/usr/bin/env bash
# A log-out: the session's processes end together, the game's X server among them, and
# the real game must keep its settings whichever goes first.  Each run starts the real
# `quillfen` on a private Xvfb with a fresh HOME, types a name ("Qu") and stands on the name
# entry, the main menu or in play, then ends the session one of these ways:
#
#   together       SIGTERM to the game and to its X server at the same moment (one kill,
#                  the game or the server named first by the run)
#   signal-first   SIGTERM to the game, to the server a few ms later (0 to 20 by the run)
#   server-first   SIGTERM to the server, to the game a few ms later
#   server-alone   the server ends (SIGTERM) and nothing else is sent
#   server-killed  the server is killed outright (SIGKILL)
#   server-hung    the server is stopped (SIGSTOP); once the game waits on it, SIGTERM
#   session-pair   SIGTERM then SIGHUP to the game (as systemd ends a session's processes)
#                  and SIGTERM to the server; the SIGHUP may be taken first (on another
#                  thread of the game, when the two come to the process at once), and the
#                  game then ends by it (129)
#
# Every run must leave the settings file saved with the typed name, and end: by SIGTERM
# (status 143) when the signal came first, or with status 1 when the server went first,
# saying once, in plain words, that the connection to the display was lost and that the game
# saves its settings and ends; either, as the game saw them, when both went within a few ms.
# No run shows Xlib's own message ("XIO:  fatal IO error ...", "X connection to ... broken"),
# and none says the loss twice.  The gaps between two events of one run are the point of the run (they
# are what shifts the race), not waits: everything the script waits for is a state (the
# prompt shown, the screen changed, the game waiting on the stopped server, the game gone).
# How long the end took is printed per run: the save and the end, from the signal; a game
# that has not ended 30 s after it is shown (its state and threads) and fails the run.
#
#   QUILLFEN_LOGOUT_RUNS   runs of each way (default 5: run n stands on the screen n mod 3
#                          and waits the gap 5 * (n mod 5) ms, so five runs take every screen
#                          and every gap; more only hunt the race longer)
#   QUILLFEN_LOGOUT_JOBS   runs side by side, each on its own server (default 4)
#   QUILLFEN_LOGOUT_WAYS   the ways to run, blank-separated (default all of the above)
#   QUILLFEN_E2E_TIMEOUT   seconds for each run, its X server's start included (default 300,
#                          see e2e_prologue.sh); CTest's TIMEOUT for it is above what the
#                          default runs take at most, each run to its limit, four at a time
set -euo pipefail
# Job control on: a job started in the background of a script otherwise starts with SIGINT
# ignored, which the game rightly keeps ignored.
set -m
game=$1
runs=${QUILLFEN_LOGOUT_RUNS:-5}
jobs=${QUILLFEN_LOGOUT_JOBS:-4}
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"

read -r -a ways <<<"${QUILLFEN_LOGOUT_WAYS:-together signal-first server-first server-alone server-killed server-hung session-pair}"
top=$work
# Each run is a job of its own process group (job control is on): a run cut short takes its
# server and its game with it.
cleanup_more() {
  local p
  for p in $(jobs -p); do kill -KILL -- "-$p" 2>/dev/null || true; done
}

# rests_in_key_wait (game_session.sh): a run in play finds the game there when an elf caught
# the hero before the server stopped: the life-lost box waits for a key, asking the server
# nothing, so it never waits on it.

# True while the game's main thread rests between two frames: in poll on one fd (the leave
# pipe) with a time limit, the frame pacing's wait.  The name entry is a still screen: its
# picture stands, so its frames present nothing and ask the server nothing, and it never waits
# on a stopped server either.
rests_between_frames() {
  local nr a1 a2 a3 rest
  read -r nr a1 a2 a3 rest <"/proc/$game_pid/syscall" 2>/dev/null || return 1
  [ "$nr" = 7 ] && [ "$a2" = 0x1 ] && [ "$a3" != 0xffffffff ] && [ "$a3" != 0xffffffffffffffff ]
}

# one_run WAY N: one session, ended that way; prints a line, or fails saying why.
one_run() {
  local way=$1 n=$2 where gap sent
  # A job of its own, with the run's own time limit (the other runs keep theirs), folder and
  # clean-up: its game and its server ended on its way out, whatever the way.  Its X server
  # is started inside its limit (several run side by side: none waits for another's).
  work=$top/$way.$n
  home=$work/home
  mkdir -p "$work"
  e2e_own_work=
  game_pid=
  cleanup_more() { :; }
  trap e2e_cleanup EXIT
  run_label="$way #$n"
  new_session_with_display
  start_game
  type_name
  case $(( n % 3 )) in
    0) where="the name entry" ;;
    1) where="the main menu"; to_menu ;;
    2) where="play"; to_menu; to_story; to_play ;;
  esac
  run_label="$way #$n on $where"
  gap=$(printf '0.%03d' $(( (n % 5) * 5 )))
  sent=$(now_ms)
  case $way in
    together)  # one kill for both, the game first or the server first by the run
      if (( n % 2 )); then kill -TERM "$XVFB_PID" "$game_pid" 2>/dev/null || true
      else kill -TERM "$game_pid" "$XVFB_PID" 2>/dev/null || true; fi ;;
    signal-first) kill -TERM "$game_pid"; sleep "$gap"; kill -TERM "$XVFB_PID" 2>/dev/null || true ;;
    server-first) kill -TERM "$XVFB_PID"; sleep "$gap"; kill -TERM "$game_pid" 2>/dev/null || true ;;
    server-alone) kill -TERM "$XVFB_PID" ;;
    server-killed)
      kill -KILL "$XVFB_PID"
      { wait "$XVFB_PID" || true; } 2>/dev/null  # reaped here, without the shell's note on it
      XVFB_PID= ;;
    server-hung)
      kill -STOP "$XVFB_PID"
      until waits_on_server; do
        in_time && kill -0 "$game_pid" 2>/dev/null || fail "the game never waited on the stopped server"
        if [ "$where" = play ] && rests_in_key_wait && sleep 0.3 && rests_in_key_wait; then
          where="the life-lost box (the hero was caught)"
          run_label="$way #$n on $where"
          break
        fi
        if [ "$where" = "the name entry" ] && rests_between_frames && sleep 0.3 && rests_between_frames; then
          where="the name entry (a still screen, asking the server nothing)"
          run_label="$way #$n on $where"
          break
        fi
        sleep 0.01
      done
      sent=$(now_ms)
      kill -TERM "$game_pid" ;;
    session-pair) kill -TERM "$game_pid" "$XVFB_PID"; kill -HUP "$game_pid" 2>/dev/null || true ;;
  esac
  await_end "the log-out" "$sent"
  stop_private_xvfb

  expect_saved "status $status" Qu
  local told
  told=$(grep -c -E -x "The connection to the display :[0-9]+ was lost( \(its X server ended\))?: the game saves its settings and ends" \
    "$work/stderr.txt" || true)
  ! grep -q -E 'XIO:|X connection to .* broken' "$work/stderr.txt" || fail "status $status with Xlib's own message"
  case $way:$status in
    signal-first:143 | server-hung:143 | session-pair:143 | session-pair:129 | together:143 | server-first:143)
      [ "$told" -le 1 ] || fail "status $status, the display's loss said $told times" ;;
    together:1 | server-first:1 | server-alone:1 | server-killed:1)
      [ "$told" -eq 1 ] || fail "status 1, the display's loss said $told times, not once" ;;
    *) fail "status $status (expected 143, by SIGTERM, when the signal came first, 1 when the server went first)" ;;
  esac
  echo "$way #$n on $where: status $status, saved after $(( saved_at - sent )) ms, ended after $(( ended - sent )) ms"
}

start=$SECONDS
failed=0
running=0
for (( n = 0; n < runs; n++ )); do
  for way in "${ways[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$(( running - 1 ))
    fi
    one_run "$way" "$n" &
    running=$(( running + 1 ))
  done
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$(( running - 1 ))
done
[ "$failed" -eq 0 ] || { echo "a log-out lost the settings or ended the game wrongly (above)" >&2; exit 1; }
echo "log-outs: $(( runs * ${#ways[@]} )) runs ($runs of each of ${#ways[@]} ways) kept the settings, in $(( SECONDS - start )) s"

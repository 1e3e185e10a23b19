# What every end-to-end script that drives the real game in a real window starts with;
# sourced, not run, by a script that has `set -euo pipefail` and has set `game` (the
# program).  It sources private_xvfb.sh, screen_reading.sh and game_session.sh, and gives:
#
#   work             a folder of the script's own (start_game keeps the game's HOME and its
#                    output there), removed on exit; a script that set `keep_work` to a
#                    folder before sourcing works there and keeps it
#   fail MESSAGE     says MESSAGE (after `run_label`, when the script set one), then what the
#                    game wrote on standard error and whatever the script's `show_more`
#                    prints (when it defines one); with `shots` set to a folder, the screen
#                    as it was is saved there as failed.png and named; exits 1
#   new_session      starts the time limit of one session (one start of the game):
#                    QUILLFEN_E2E_TIMEOUT seconds from now (default 300, or the script's
#                    `session_default` when it set one before sourcing)
#   in_time          true until that limit runs out
#   session [SIGNAL] new_session, then start_game [SIGNAL]
#   start_display [SCREEN]
#                    a private X server for the script (start_private_xvfb), or fail
#   new_session_with_display [SCREEN]
#                    new_session, then a private X server of the session's own as its first
#                    act, inside its limit (a script that runs sessions side by side)
#   now_ms           milliseconds of the real clock
#   await_end WHAT [SINCE_MS]
#                    waits until the game (game_pid, started by this shell) has ended and
#                    reaps it: sets `status`, `ended` (now_ms) and `saved_at` (when its
#                    settings file was first seen, empty if never).  With SINCE_MS (when the
#                    game was told to end) a game not ended 30 s after it is shown (its state
#                    and threads) and fails: the one bound that does not grow with the
#                    session, the game's own promise to end promptly when told
#   expect_status WHAT STATUS [WHY]
#   expect_saved WHAT NAME
#                    the game's status was STATUS; its settings file was saved and holds NAME
#
# On exit (and on SIGINT, SIGTERM or SIGHUP to the script) the game is killed, the script's
# `cleanup_more` run (when it defines one), the X server let go and stopped and `work` removed.
#
# Every session has a limit of its own, none the whole script: a busy machine slows every
# session alike (one session of leave_signals.sh takes 7 to 14 s alone, over a minute at a
# load of 26 to 30 on 8 cores), so a limit on a whole run of many sessions runs out part way
# whatever its size.  CTest's TIMEOUT of each script is above the sum of its sessions' limits,
# so a session that hangs ends by this limit, which says where.
#
# That TIMEOUT is reckoned in tests/e2e/CMakeLists.txt (quillfen_e2e_test) from what the test
# declares there: how many sessions the script starts (new_session, session,
# new_session_with_display), how many X servers it starts with start_display, and the
# limits of each; CTest hands that to the script as QUILLFEN_E2E_DECLARED.  The script is
# held to it: the moment it starts one session or X server more than declared (counted across
# its background jobs too), or runs with longer limits (QUILLFEN_E2E_TIMEOUT,
# QUILLFEN_XVFB_TIMEOUT) than the TIMEOUT was reckoned with, it fails saying so.  Run by hand,
# without QUILLFEN_E2E_DECLARED, it is held to nothing.
e2e_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=private_xvfb.sh
. "$e2e_support/private_xvfb.sh"
# shellcheck source=screen_reading.sh
. "$e2e_support/screen_reading.sh"
# shellcheck source=game_session.sh
. "$e2e_support/game_session.sh"

limit=${QUILLFEN_E2E_TIMEOUT:-${session_default:-300}}
# "TEST SESSIONS DISPLAYS SESSION_LIMIT DISPLAY_LIMIT", as quillfen_e2e_test declares them.
read -r e2e_test e2e_sessions e2e_displays e2e_session_limit e2e_display_limit <<<"${QUILLFEN_E2E_DECLARED:-}" || true
# One line for each session and X server started, shared with the script's background jobs.
e2e_tally=$(mktemp)
e2e_main=$BASHPID
deadline=$SECONDS  # no session yet: nothing is in time until new_session
if [ -n "${keep_work:-}" ]; then
  work=$keep_work
  e2e_own_work=
  mkdir -p "$work"
else
  work=$(mktemp -d)
  e2e_own_work=$work
fi
home=$work/home
game_pid=
run_label=
shots=

e2e_cleanup() {
  local e2e_status=$?
  if [ "$e2e_status" -ne 0 ] && [ -n "$e2e_stop" ]; then
    echo "${run_label:+$run_label: }the script stopped where $e2e_stop" >&2
  fi
  [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
  if declare -F cleanup_more >/dev/null; then cleanup_more || true; fi
  stop_private_xvfb
  [ -n "$e2e_own_work" ] && rm -rf "$e2e_own_work"
  [ "$BASHPID" != "$e2e_main" ] || rm -f "$e2e_tally"
  return 0
}
trap e2e_cleanup EXIT
trap "exit 1" INT TERM HUP
# A command that fails where `set -e` ends the script (a screen read that found no window, a
# helper that gave up) is noted, in functions too (-E), and said on the way out: the script
# never ends without a word of where it stood.  Only noted: inside a command substitution
# `set -e` is off and a failure there may be looked at again and again.
e2e_stop=
e2e_note_stop() { e2e_stop="'$2' failed with status $1 (line $3 of ${4##*/})"; }
set -E
trap 'e2e_note_stop $? "$BASH_COMMAND" "$LINENO" "${BASH_SOURCE[0]}"' ERR

fail() {
  echo "${run_label:+$run_label: }$*" >&2
  if [ -n "$shots" ] && [ -n "${DISPLAY:-}" ] && timeout 30 import -window root "$shots/failed.png" 2>/dev/null; then
    echo "  the screen then: $shots/failed.png" >&2
  fi
  [ -s "$work/stderr.txt" ] && sed 's/^/  game: /' "$work/stderr.txt" >&2
  if declare -F show_more >/dev/null; then show_more >&2 || true; fi
  exit 1
}

# e2e_count KIND DECLARED WHAT FIELD: one more KIND started; fails once they are more than
# DECLARED (the test's FIELD in tests/e2e/CMakeLists.txt).
e2e_count() {
  local n
  echo "$1" >>"$e2e_tally"
  [ -n "$e2e_test" ] || return 0
  n=$(grep -c -x "$1" "$e2e_tally" || true)
  [ "$n" -le "$2" ] || fail "this script starts $3 number $n, but $e2e_test declares $2 ($4 of quillfen_e2e_test in" \
    "tests/e2e/CMakeLists.txt), and its CTest TIMEOUT, reckoned from them, would end the script before its own" \
    "limits do: declare the new count there"
}
if [ -n "$e2e_test" ]; then
  [ "$limit" -le "$e2e_session_limit" ] || fail "a session's limit is $limit s here (QUILLFEN_E2E_TIMEOUT), but" \
    "$e2e_test's CTest TIMEOUT is reckoned with $e2e_session_limit s (tests/e2e/CMakeLists.txt): CTest would end" \
    "it first; run the script by hand for longer sessions"
  [ "${QUILLFEN_XVFB_TIMEOUT:-60}" -le "$e2e_display_limit" ] || fail "an X server's limit is" \
    "${QUILLFEN_XVFB_TIMEOUT} s here (QUILLFEN_XVFB_TIMEOUT), but $e2e_test's CTest TIMEOUT is reckoned with" \
    "$e2e_display_limit s (tests/e2e/CMakeLists.txt): CTest would end it first; run the script by hand"
fi
new_session() {
  e2e_count session "$e2e_sessions" session SESSIONS
  deadline=$(( SECONDS + limit ))
}
in_time() { [ "$SECONDS" -lt "$deadline" ]; }
session() { new_session; start_game "$@"; }
start_display() {
  e2e_count display "$e2e_displays" "X server" DISPLAYS
  start_private_xvfb "$@" || fail "no private X server"
}
new_session_with_display() {
  new_session
  start_private_xvfb "$@" || fail "no private X server"
}
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

await_end() {
  local what=$1 since=${2:-} settings=$home/Documents/QuillfenSettings.dat late=
  saved_at=
  # Quiet: the shell notes a job's death by a signal as it reaps it, in the middle of the loop.
  {
    while kill -0 "$game_pid"; do
      [ -z "$saved_at" ] && [ -f "$settings" ] && saved_at=$(now_ms)
      in_time || { late="within the session's limit ($limit s)"; break; }
      if [ -n "$since" ] && [ $(( $(now_ms) - since )) -ge 30000 ]; then late="30 s after it was told to"; break; fi
      sleep 0.01
    done
  } 2>/dev/null
  if [ -n "$late" ]; then show_stuck; fail "$what: the game has not ended $late"; fi
  ended=$(now_ms)
  [ -z "$saved_at" ] && [ -f "$settings" ] && saved_at=$ended
  status=0
  { wait "$game_pid" || status=$?; } 2>/dev/null
  game_pid=
}

expect_status() {
  [ "$status" -eq "$2" ] || fail "$1: status $status, not $2${3:+ ($3)}"
}
expect_saved() {
  local settings=$home/Documents/QuillfenSettings.dat stored
  [ -f "$settings" ] || fail "$1: no settings file was saved"
  stored=$(stored_name "$settings")
  [ "$stored" = "$2" ] || fail "$1: the settings file holds the name '$stored', not the typed '$2'"
}

#!/usr/bin/env bash
# The real game started as launchers, service managers and scripts start programs, at the
# edges of its own process (a private X server, a fresh HOME each session):
#
#   closed streams     started with standard input and output closed (0+1), output and error
#                      (1+2), all three, and output and error with a damaged settings file
#                      beside it (whose warning is the first thing the game prints on
#                      error): the window shows the name prompt, the leave watch still
#                      sleeps (nothing the game printed woke it), the game takes a typed
#                      name, nothing is saved before the end, and a SIGTERM saves the name
#                      and ends it by the signal (143)
#   full error pipe    standard error a pipe that nobody reads and that is full from the
#                      start, the game on the main menu (a name typed), the X server killed:
#                      the game must save the name and end with the lost display's status (1),
#                      although its message about the display cannot be written
#   full output pipe   standard output a full pipe that nobody reads, from the start, and
#                      the X server stopped before the game starts, so its start-up is held
#                      in the display's connect: once it waits there a SIGTERM ends the game
#                      by that signal, at once, and the settings file on disk is left as it
#                      was (nothing of the run's was loaded yet)
#   stalled terminal   standard output and error a terminal whose other end nobody reads
#                      (a frozen terminal window, a stalled ssh link), filled first and left
#                      with a little room, which it reports; HOME a path of 4000 bytes and a
#                      damaged settings file whose ".damaged" name a folder takes, so that the
#                      warning at start and the save's own each run far past that room: the
#                      window shows the name prompt, the game takes a typed name, and a
#                      SIGTERM saves it once (the damaged file kept once, as ".damaged.1")
#                      and ends the game by the signal (143)
#
# Everything waited for is a state (the window, the prompt, the name typed, the game waiting
# on the stopped server, the game gone); a game that has not ended 30 s after it was told to
# is shown (its state and threads) and fails.  Each session has its own time limit
# (QUILLFEN_E2E_TIMEOUT seconds, default 300).
set -euo pipefail
game=$1
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"

keep_fd=
terminal_pid=
cleanup_more() {
  [ -n "$XVFB_PID" ] && kill -CONT "$XVFB_PID" 2>/dev/null
  if [ -n "$keep_fd" ]; then exec {keep_fd}<&-; fi
  [ -z "$terminal_pid" ] || kill "$terminal_pid" 2>/dev/null
  return 0
}
start_display
settings=$work/home/Documents/QuillfenSettings.dat

# A fresh HOME, its settings file absent, or holding the bytes of the file named.
fresh_home() {
  rm -rf "$home" && mkdir -p "$home/Documents"
  [ -z "${1:-}" ] || cp "$1" "$settings"
}

# The game started with standard input $1, output $2 and error $3, each a path or "closed"
# (error also "&1", output's own description, as a terminal's programs have it).
start_with() {
  local redirect=()
  for spec in "0:$1" "1:$2" "2:$3"; do
    local fd=${spec%%:*} to=${spec#*:}
    if [ "$to" = closed ]; then redirect+=("$fd<&-")
    elif [ "$fd" = 0 ]; then redirect+=("0<$to")
    else redirect+=("$fd>$to"); fi
  done
  eval "( exec env HOME=\"\$home\" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \"\$game\" ${redirect[*]} ) &"
  game_pid=$!
}

# A pipe that nobody reads, full: its path in `full_pipe`.  The script holds it open at both
# ends (so a writer never meets a closed pipe) and never reads it.
make_full_pipe() {
  full_pipe=$work/full.$1
  rm -f "$full_pipe"
  mkfifo "$full_pipe"
  [ -z "$keep_fd" ] || exec {keep_fd}<&-
  exec {keep_fd}<>"$full_pipe"
  python3 - "$full_pipe" <<'EOF'
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
try:
    while True:
        os.write(fd, b"x" * 4096)
except BlockingIOError:
    pass
EOF
}

# ---- closed standard streams ----
closed_run() {
  local what=$1 damaged=$2
  run_label="closed $what"
  new_session
  fresh_home
  [ "$damaged" != damaged ] || printf 'not a settings file\n' >"$settings"
  case $what in
    "0+1") start_with closed closed "$work/stderr.txt" ;;
    "1+2") start_with /dev/null closed closed ;;
    "0+1+2") start_with closed closed closed ;;
  esac
  take_window
  leave_watch >/dev/null  # still asleep: nothing the game printed woke it
  type_name
  leave_watch >/dev/null
  if [ "$damaged" = damaged ]; then
    [ "$(cat "$settings")" = "not a settings file" ] || fail "the damaged settings file was replaced before the end"
  else
    [ ! -e "$settings" ] || fail "the settings were saved before the end"
  fi
  sent=$(now_ms)
  kill -TERM "$game_pid"
  await_end "SIGTERM" "$sent"
  expect_status "SIGTERM" 143 "death by SIGTERM"
  expect_saved "SIGTERM" Qu
  echo "$run_label${damaged:+ ($damaged settings)}: the window showed, the name was taken, SIGTERM saved it and ended the game in $(( ended - sent )) ms"
}
closed_run "0+1" ""
closed_run "1+2" ""
closed_run "0+1+2" ""
closed_run "1+2" damaged

# ---- standard error a full pipe, the display lost ----
run_label="full error pipe"
new_session
fresh_home
make_full_pipe err
start_with /dev/null "$work/stdout.txt" "$full_pipe"
take_window
type_name
to_menu
sent=$(now_ms)
kill -KILL "$XVFB_PID"
{ wait "$XVFB_PID" || true; } 2>/dev/null
XVFB_PID=
await_end "the X server killed on the menu" "$sent"
expect_status "the X server killed on the menu" 1 "the lost display's status"
expect_saved "the X server killed on the menu" Qu
echo "$run_label: the X server killed on the menu, saved and ended with status 1 in $(( ended - sent )) ms"
start_display

# ---- standard output a full pipe from the start, start-up held by a stopped display ----
run_label="full output pipe"
new_session
# The settings of an earlier run, to see that this one leaves them as they are.
earlier=$work/earlier.dat
cp "$settings" "$earlier"
fresh_home "$earlier"
before=$(stat -c '%i %Y %s' "$settings")
make_full_pipe out
kill -STOP "$XVFB_PID"
start_with /dev/null "$full_pipe" "$work/stderr.txt"
# A start-up held by its write to the full pipe never gets there: seen blocked in that write
# for a second, it has failed.
held_since=
until waits_on_server; do
  in_time || { show_stuck; fail "the game's start-up never got to wait on the stopped X server"; }
  alive "its start-up to wait on the stopped X server"
  read -r nr a1 rest <"/proc/$game_pid/syscall" 2>/dev/null || nr=
  if [ "$nr" = 1 ] && [ "$a1" = 0x1 ]; then
    [ -n "$held_since" ] || held_since=$(now_ms)
    [ $(( $(now_ms) - held_since )) -lt 1000 ] ||
      { show_stuck; fail "the game's start-up is held writing to the full standard output"; }
  else
    held_since=
  fi
  sleep 0.01
done
sent=$(now_ms)
kill -TERM "$game_pid"
await_end "SIGTERM during start-up" "$sent"
kill -CONT "$XVFB_PID"
expect_status "SIGTERM during start-up" 143 "death by SIGTERM"
[ "$(stat -c '%i %Y %s' "$settings")" = "$before" ] && cmp -s "$settings" "$earlier" ||
  fail "SIGTERM during start-up: the settings file on disk was changed"
echo "$run_label: SIGTERM during start-up ended the game in $(( ended - sent )) ms, the settings file untouched"

# ---- standard output and error a terminal that nobody reads ----
# A pseudo-terminal that a helper holds at both ends and never reads, filled until it takes
# no more and then read once (as a reader that stopped had read before it stopped), so that
# it has a little room and says so: its path in `terminal`.  It reports that room only a
# moment after the read, and wakes no writer when it comes, so the helper asks until it shows.
start_stalled_terminal() {
  local named=$work/terminal.name
  rm -f "$named"
  python3 - "$named" <<'EOF' &
import os, select, signal, sys
other, terminal = os.openpty()
name = os.ttyname(terminal)
filler = os.open(name, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
try:
    while True:
        os.write(filler, b"x" * 4096)
except BlockingIOError:
    pass
os.close(filler)
os.read(other, 4096)
room = select.poll()
room.register(terminal, select.POLLOUT)
while not room.poll(0):
    os.sched_yield()
with open(sys.argv[1] + ".new", "w") as f:
    f.write(name)
os.rename(sys.argv[1] + ".new", sys.argv[1])
while True:
    signal.pause()
EOF
  terminal_pid=$!
  until [ -s "$named" ]; do
    in_time || fail "the stalled terminal was never made"
    kill -0 "$terminal_pid" 2>/dev/null || fail "the stalled terminal's helper ended"
    sleep 0.01
  done
  terminal=$(cat "$named")
}

run_label="stalled terminal"
new_session
# HOME 4000 bytes long, in folders of 200 bytes and one to make up the rest.
long=$work
while [ $(( ${#long} + 201 )) -le 4000 ]; do long=$long/$(printf 'h%.0s' $(seq 200)); done
long=$long/$(printf 'h%.0s' $(seq $(( 4000 - ${#long} - 1 ))))
home=$long
fresh_home
stalled_settings=$home/Documents/QuillfenSettings.dat
printf 'not a settings file\n' >"$stalled_settings"
mkdir "$stalled_settings.damaged"
start_stalled_terminal
start_with /dev/null "$terminal" "&1"
take_window
type_name
[ "$(cat "$stalled_settings")" = "not a settings file" ] || fail "the damaged settings file was replaced before the end"
sent=$(now_ms)
kill -TERM "$game_pid"
await_end "SIGTERM" "$sent"
expect_status "SIGTERM" 143 "death by SIGTERM"
expect_saved "SIGTERM" Qu
[ -d "$stalled_settings.damaged" ] && [ "$(cat "$stalled_settings.damaged.1")" = "not a settings file" ] &&
  [ ! -e "$stalled_settings.damaged.2" ] || fail "SIGTERM: the damaged settings file was not kept once, as .damaged.1"
kill "$terminal_pid"
{ wait "$terminal_pid" || true; } 2>/dev/null
terminal_pid=
echo "$run_label: the window showed, the name was taken, SIGTERM saved it once and ended the game in $(( ended - sent )) ms"
run_label=
echo "the game at its process's edges kept its settings and ended as told, in $SECONDS s"

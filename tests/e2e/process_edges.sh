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
#   reading terminal   standard output and error a terminal whose other end a helper reads
#                      as fast as it can (a terminal window), HOME and the settings file as
#                      for the stalled terminal; run as root, the game is run as `nobody` on
#                      root's terminal (setpriv), which it cannot open anew, as runuser or sudo
#                      run it: the window shows the name prompt, the game takes a typed name, a
#                      SIGTERM saves it and ends the game (143), and both long warnings (the
#                      damaged file's at start, the save's) arrived on the terminal whole, each
#                      on a line of its own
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
# (error also "&1", output's own description, as a terminal's programs have it).  With
# `start_as` set (setpriv and its arguments) the game runs under that.
start_as=
start_with() {
  local redirect=()
  for spec in "0:$1" "1:$2" "2:$3"; do
    local fd=${spec%%:*} to=${spec#*:}
    if [ "$to" = closed ]; then redirect+=("$fd<&-")
    elif [ "$fd" = 0 ]; then redirect+=("0<$to")
    else redirect+=("$fd>$to"); fi
  done
  eval "( exec $start_as env HOME=\"\$home\" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \"\$game\" ${redirect[*]} ) &"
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

# The terminal's path that a helper (terminal_pid) writes to the file $1 once it made it, $2.
take_terminal() {
  until [ -s "$1" ]; do
    in_time || fail "$2 was never made"
    kill -0 "$terminal_pid" 2>/dev/null || fail "$2's helper ended"
    sleep 0.01
  done
  terminal=$(cat "$1")
}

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
  take_terminal "$named" "the stalled terminal"
}

# HOME 4000 bytes long (in folders of 200 bytes and one to make up the rest) under $1, with a
# damaged settings file whose ".damaged" name a folder takes: its path in `stalled_settings`.
long_damaged_home() {
  local long=$1
  while [ $(( ${#long} + 201 )) -le 4000 ]; do long=$long/$(printf 'h%.0s' $(seq 200)); done
  long=$long/$(printf 'h%.0s' $(seq $(( 4000 - ${#long} - 1 ))))
  home=$long
  fresh_home
  stalled_settings=$home/Documents/QuillfenSettings.dat
  printf 'not a settings file\n' >"$stalled_settings"
  mkdir "$stalled_settings.damaged"
}

run_label="stalled terminal"
new_session
long_damaged_home "$work"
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

# ---- standard output and error a terminal that is read ----
# A pseudo-terminal whose other end a helper reads as fast as it can into $work/terminal.txt,
# as a terminal window reads: its path in `terminal`.  Its mode is a login terminal's, so that
# no other user can open it.
start_reading_terminal() {
  local named=$work/terminal.name
  rm -f "$named"
  python3 - "$named" "$work/terminal.txt" <<'EOF' &
import os, sys
other, terminal = os.openpty()
os.chmod(os.ttyname(terminal), 0o620)
with open(sys.argv[1] + ".new", "w") as f:
    f.write(os.ttyname(terminal))
os.rename(sys.argv[1] + ".new", sys.argv[1])
with open(sys.argv[2], "wb", buffering=0) as out:
    while True:
        out.write(os.read(other, 65536))
EOF
  terminal_pid=$!
  take_terminal "$named" "the reading terminal"
}

# Each of the long warnings on a line of its own, whole, in what the terminal got ($1); the
# damaged settings file's path is $2.
check_whole_warnings() {
  python3 - "$1" "$2" <<'EOF'
import sys
lines = open(sys.argv[1], "rb").read().decode(errors="replace").split("\r\n")
path = sys.argv[2]
wanted = {
    "the damaged file's, at start": ("Warning: the settings file " + path + " is damaged",
                                     "when the settings are saved"),
    "the save's": ("Warning: " + path + ".damaged is taken by something that is not a file",
                   "is kept as " + path + ".damaged.1"),
}
bad = False
for what, (start, end) in wanted.items():
    whole = [l for l in lines if l.startswith(start) and l.endswith(end)]
    if len(whole) != 1:
        begun = [len(l) for l in lines if start[:40] in l]
        print(f"  {what} warning: {len(whole)} whole, each on a line of its own; lines that hold its start: "
              f"{begun} bytes long", file=sys.stderr)
        bad = True
sys.exit(1 if bad else 0)
EOF
}

run_label="reading terminal"
new_session
mkdir -p "$work/reading"
long_damaged_home "$work/reading"
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
  # Another user's game on root's terminal: it reaches its own HOME, and nothing of root's.
  chmod 755 "$work"
  chown -R nobody "$home"
  start_as="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --"
  run_label="reading terminal, the game as nobody"
fi
start_reading_terminal
start_with /dev/null "$terminal" "&1"
start_as=
take_window
type_name
sent=$(now_ms)
kill -TERM "$game_pid"
await_end "SIGTERM" "$sent"
expect_status "SIGTERM" 143 "death by SIGTERM"
expect_saved "SIGTERM" Qu
# The helper has read all there is once the file stops growing.
got=-1
until [ "$got" = "$(stat -c %s "$work/terminal.txt")" ]; do
  in_time || fail "the reading terminal's helper never caught up"
  got=$(stat -c %s "$work/terminal.txt")
  sleep 0.2
done
kill "$terminal_pid"
{ wait "$terminal_pid" || true; } 2>/dev/null
terminal_pid=
check_whole_warnings "$work/terminal.txt" "$stalled_settings" ||
  fail "a long warning did not arrive whole on the terminal that reads ($got bytes arrived)"
echo "$run_label: the window showed, the name was taken, SIGTERM saved it and ended the game in $(( ended - sent )) ms; both long warnings arrived whole ($got bytes)"
run_label=
echo "the game at its process's edges kept its settings and ended as told, in $SECONDS s"

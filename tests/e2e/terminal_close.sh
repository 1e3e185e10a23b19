#!/usr/bin/env bash
# The terminal that started the real game closed under it.  Each run makes a terminal of its
# own (a tmux server on a private socket: a pseudo-terminal, as a terminal emulator makes
# one), with an interactive bash in it, and types a command line there that starts the real
# `quillfen` in the shell's foreground, on a private Xvfb with a fresh HOME.  Once the window
# shows the name prompt a name ("Qu") is typed into it, and the terminal is closed the way
# an emulator closes its window: the tmux server ends, so the pseudo-terminal's master side
# closes.  That hangs the game up twice: the kernel hangs up the shell, which passes a SIGHUP
# on to its foreground job and exits, and as the shell (the session's leader) exits the
# kernel sends the terminal's foreground group another.  The two are one request to end: the
# game must save its settings (the typed name in them) and end.  The second SIGHUP comes a
# moment after the first, while the game saves or before, so this is a race, run many times.
# The game is the shell's child, not this script's: that it ended by SIGHUP is checked where
# its status can be read (a zombie not yet reaped), and that it ended and saved always.
#
# Then the same request without a terminal, from a session's end followed by its terminal
# closing: SIGTERM, and once the game has taken it SIGHUP twice, to a game on the name entry
# started by this script.  The SIGHUPs belong to the request the SIGTERM made: saved, and
# ended by SIGTERM (143).
#
# Everything waited for is a state (the prompt, the window, the name typed, the game gone);
# a game that has not ended 30 s after the close is shown (its state and threads) and fails.
#
#   QUILLFEN_TTY_RUNS      runs of the closed terminal (default 8; the race they hunt is
#                          the rare one, so more runs find a loss more surely, not another case)
#   QUILLFEN_E2E_TIMEOUT   seconds for each session (each run, and the signals' one), default
#                          300 (see e2e_prologue.sh)
set -euo pipefail
# Job control on: a job started in the background of a script otherwise starts with SIGINT
# ignored, which the game rightly keeps ignored.
set -m
game=$1
runs=${QUILLFEN_TTY_RUNS:-8}
game_exe=$(readlink -f "$game")
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"
sock=
cleanup_more() { [ -n "$sock" ] && tmux -S "$sock" kill-server 2>/dev/null; }
# The terminal's text, while it is open, shows what the shell and the game said there.
show_more() {
  if [ -n "$sock" ] && tmux -S "$sock" has-session 2>/dev/null; then
    tmux -S "$sock" capture-pane -p | sed '/^$/d; s/^/  terminal: /'
  fi
}
start_display

# read_stat PID: the fields of the process's /proc stat line after its name, in `st` (its
# state first, field 3 of the line); fails once it is gone.
read_stat() {
  local line
  read -r line 2>/dev/null <"/proc/$1/stat" || return 1
  read -r -a st <<<"${line##*) }"
}
# Ended: gone, or a zombie that whoever adopted it has not reaped yet; then `wait_status`
# holds the status waitpid would give (field 52): 1 is a death by SIGHUP.
ended() {
  wait_status=
  read_stat "$1" || return 0
  [ "${st[0]}" = Z ] || return 1
  wait_status=${st[49]}
}

# One run: a terminal opened, the game started in it and the name typed, the terminal
# closed.  Prints the run's result; counts it in `saved` when the name was saved.  Fails the
# script only when the game does not end.
tty_run() {
  local n=$1 shell p closed how settings stored
  new_session
  sock=$work/tmux.$n.sock
  home=$work/home
  rm -rf "$home" && mkdir -p "$home/Documents"
  # History off: an interactive shell hung up writes it to the user's own file.
  tmux -S "$sock" -f /dev/null new-session -d -x 200 -y 50 -e "DISPLAY=$DISPLAY" 'bash --norc +o history -i'
  shell=$(tmux -S "$sock" display-message -p '#{pane_pid}')
  until tmux -S "$sock" capture-pane -p | grep -q '[$#] *$'; do
    in_time || fail "run $n: the shell in the terminal showed no prompt"
    sleep 0.05
  done
  tmux -S "$sock" send-keys -l \
    "HOME=$(printf %q "$home") SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy $(printf %q "$game")"
  until tmux -S "$sock" capture-pane -p | grep -q 'SDL_AUDIODRIVER=dummy'; do
    in_time || fail "run $n: the terminal did not show the command line typed"
    sleep 0.05
  done
  tmux -S "$sock" send-keys Enter
  # The shell's child, once it runs the game (before that it is a copy of the shell).  A
  # prompt again: the command is over.
  game_pid=
  while [ -z "$game_pid" ]; do
    in_time && ! tmux -S "$sock" capture-pane -p | grep -q '[$#] *$' ||
      fail "run $n: the shell did not start the game"
    sleep 0.05
    for p in $(ps -o pid= --ppid "$shell"); do
      [ "$(readlink "/proc/$p/exe" 2>/dev/null)" = "$game_exe" ] && game_pid=$p
    done
  done
  take_window
  # The game is the terminal's foreground job: a group of its own, the one the terminal
  # sends its keys and its hang-up to.
  read_stat "$game_pid" && [ "${st[2]}" = "$game_pid" ] && [ "${st[5]}" = "$game_pid" ] ||
    fail "run $n: the game is not the terminal's foreground job"
  type_name
  settings=$home/Documents/QuillfenSettings.dat
  [ ! -e "$settings" ] || fail "run $n: the settings were saved before the terminal closed"

  closed=$(now_ms)
  tmux -S "$sock" kill-server
  sock=
  while ! ended "$game_pid"; do
    in_time && [ $(( $(now_ms) - closed )) -lt 30000 ] ||
      { show_stuck; fail "run $n: the game has not ended 30 s after its terminal closed"; }
    sleep 0.01
  done
  case $wait_status in
    "") how="ended" ;;
    1) how="ended by SIGHUP" ;;
    *) how="ended with wait status $wait_status"; hup_wrong=1 ;;
  esac
  how="$how $(( $(now_ms) - closed )) ms after the terminal closed"
  game_pid=
  stored=
  [ -f "$settings" ] && stored=$(stored_name "$settings")
  if [ "$stored" = "Qu" ]; then
    saved=$(( saved + 1 ))
    echo "run $n: saved, $how"
  elif [ -f "$settings" ]; then
    echo "run $n: LOST, the settings file holds the name '$stored', not the typed 'Qu'; $how"
  else
    echo "run $n: LOST, no settings file was saved; $how"
  fi
}

saved=0
hup_wrong=0
for (( n = 1; n <= runs; n++ )); do tty_run "$n"; done
echo "closed terminal: $saved of $runs runs saved the typed name"


# Whether the game has a SIGNAL (a number) sent to it that none of its threads has taken yet.
pending() {
  local key= value=
  while read -r key value; do [ "$key" = ShdPnd: ] && break; done 2>/dev/null <"/proc/$game_pid/status"
  [ "$key" = ShdPnd: ] && (( (0x$value >> ($1 - 1)) & 1 ))
}
now_us() { us=${EPOCHREALTIME/[.,]/}; }

# A session's end, then its terminal closing.  The first SIGHUP is sent once the game has
# noted the SIGTERM (its leave watch woke): two signals pending at once are delivered the
# lower number first, and the game would rightly take a SIGHUP that overtook the SIGTERM as
# the first.  The second SIGHUP once the game has taken the first: one sent while the other
# is pending is the same signal, not a second one.  The game saves and ends within a frame
# or two of the SIGTERM, so these waits look without a pause and start nothing (a busy
# machine takes many milliseconds to start a program).
trio="SIGTERM, SIGHUP, SIGHUP on the name entry"
session
type_name
watch=/proc/$game_pid/task/$(leave_watch)/syscall
read -r waiting <"$watch"
hup=$(kill -l HUP)
now_us
give_up=$(( us + 30000000 ))
sent=$(now_ms)
kill -s TERM "$game_pid"
while read -r line 2>/dev/null <"$watch" && [ "$line" = "$waiting" ]; do
  now_us; (( us < give_up )) && in_time || { show_stuck; fail "$trio: the SIGTERM was not noted"; }
done
kill -s HUP "$game_pid" || fail "$trio: the game ended before the first SIGHUP"
while pending "$hup"; do
  now_us; (( us < give_up )) && in_time || { show_stuck; fail "$trio: the first SIGHUP was not taken"; }
done
kill -s HUP "$game_pid" || fail "$trio: the game ended before the second SIGHUP"
await_end "$trio" "$sent"
echo "$trio: ended after $(( ended - sent )) ms, status $status"
expect_status "$trio" 143 "death by SIGTERM"
expect_saved "$trio" Qu

[ "$hup_wrong" -eq 0 ] || fail "closed terminal: a game ended otherwise than by SIGHUP (above)"
[ "$saved" -eq "$runs" ] || fail "closed terminal: $(( runs - saved )) of $runs runs lost the typed name (above)"
echo "a closed terminal and a session's end before it kept the settings, in $SECONDS s"

# Driving the real game in a window with real key presses, for the end-to-end scripts;
# sourced, not run, after screen_reading.sh (e2e_prologue.sh sources both).  The script sets
# `game` (the program), `work` (a folder of its own) and DISPLAY, and defines `fail` and
# `in_time` (the session's time limit) before it calls these (a script that starts the game
# itself sets `game_pid`, `win` and `capture` and uses only key, wait_name_prompt and press).  The game plays its sound
# through SDL's dummy driver unless the script sets `game_audio_driver` to another.
#
#   start_game [SIGNAL]   the game on a fresh HOME ($work/home, its settings file absent, so
#                         it opens with the name prompt), waited for until the prompt shows;
#                         SIGNAL, when given, is ignored by whoever starts it (as nohup does).
#                         Sets game_pid, win and capture; its output goes to $work/stdout.txt
#                         and $work/stderr.txt
#   take_window           the same for a game started otherwise (game_pid set): waits for
#                         its window and the name prompt, sets win and capture
#   wait_name_prompt      waits until the name prompt shows its name (sets name)
#   type_name             erases the default name and types "qu" (the prompt shows "Qu")
#   press KEY WHAT GEOMETRY
#                         presses KEY and waits until that part of the screen has changed
#   to_menu, to_story, to_play
#                         on from the name prompt to the main menu, from the menu through the
#                         difficulty box to the story's wait for a key, and on into play
#   leave_watch           prints the thread id of the game's leave watch while it still sleeps
#                         (nothing asked the game to end yet); fails when none or two sleep so
#   rests_in_key_wait     true while the game's main thread rests in a key wait (a box, a
#                         dialog, a still screen)
#   waits_on_server       true while the game's main thread waits for the X server without a
#                         time limit (a stopped server, say)
#   show_stuck            what a game that does not end is doing: its state and, where gdb is
#                         at hand, its threads (on standard error)
# Every key is sent on its own, and the next one only once the screen shows what the last
# one did (see window_session.sh).
# xdotool bounded by the session's limit: a key that cannot be sent fails, saying which.
key() {
  in_time || fail "timed out before the key $1 was sent"
  bounded xdotool key --window "$win" "$1" || fail "the key $1 could not be sent to the game's window"
}

start_game() {
  home="$work/home"
  rm -rf "$home" && mkdir -p "$home/Documents"
  if [ -n "${1:-}" ]; then
    ( trap '' "$1"; exec env HOME="$home" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER="${game_audio_driver:-dummy}" "$game" ) \
      >"$work/stdout.txt" 2>"$work/stderr.txt" &
  else
    HOME=$home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${game_audio_driver:-dummy} "$game" >"$work/stdout.txt" 2>"$work/stderr.txt" &
  fi
  game_pid=$!
  take_window
}

# The window of the game game_pid names, once it shows: moved to the top left, given the
# focus and waited on until it shows the name prompt.  Sets win and capture.
take_window() {
  win=
  capture=
  while [ -z "$win" ]; do
    in_time && kill -0 "$game_pid" 2>/dev/null || fail "no game window appeared"
    sleep 0.05
    win=$(bounded xdotool search --pid "$game_pid" --name "Quillfen: The Tinselgrab" 2>/dev/null | head -n1 || true)
  done
  capture=$win
  # Not `windowmove --sync`, which waits for the window to move and so never ends for one
  # already there: the move, then a bounded wait until it shows at the top left.
  bounded xdotool windowmove "$win" 0 0 2>/dev/null || true
  until [ "$(bounded xwininfo -id "$win" 2>/dev/null | sed -n 's/^ *Absolute upper-left [XY]: *//p' | paste -sd,)" = 0,0 ]; do
    in_time || fail "timed out waiting for the game's window to move to the top left"
    alive "its window to move to the top left"
    bounded xdotool windowmove "$win" 0 0 2>/dev/null || true
    sleep 0.05
  done
  bounded xdotool windowactivate --sync "$win" 2>/dev/null || bounded xdotool windowfocus "$win" 2>/dev/null || true
  wait_name_prompt
}

# The window stays black until its first frame: waits until the prompt shows a name.
wait_name_prompt() {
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

# The name the settings file holds (its first line after the nine numbers).
stored_name() { tail -c +37 "$1" | sed -n '1{s/\r$//;p}'; }

# The thread of the game's leave watch, which waits in poll without a time limit (on the
# one pipe the signal handler writes to) until a leave is noted, as /proc's syscall line
# shows it (poll with one fd and timeout -1, or ppoll with no timeout): prints its id.
leave_watch() {
  local t nr a1 a2 a3 rest found=
  for t in /proc/"$game_pid"/task/*; do
    [ "${t##*/}" = "$game_pid" ] && continue
    read -r nr a1 a2 a3 rest <"$t/syscall" 2>/dev/null || continue
    if [ "$a2" = 0x1 ] && { { [ "$nr" = 7 ] && [ "$a3" = 0xffffffff ]; } || { [ "$nr" = 271 ] && [ "$a3" = 0x0 ]; }; }; then
      [ -z "$found" ] || fail "two threads of the game wait as its leave watch does"
      found=${t##*/}
    fi
  done
  [ -n "$found" ] || fail "no thread of the game waits as its leave watch does"
  echo "$found"
}

# True while the game's main thread rests in a key wait on a still screen: in poll on two fds
# (the X connection and the leave pipe) with a time limit.  The life-lost box waits so for a
# key, asking the server nothing.
rests_in_key_wait() {
  local nr a1 a2 a3 rest
  read -r nr a1 a2 a3 rest <"/proc/$game_pid/syscall" 2>/dev/null || return 1
  [ "$nr" = 7 ] && [ "$a2" = 0x2 ] && [ "$a3" != 0xffffffff ] && [ "$a3" != 0xffffffffffffffff ]
}

# True while the game's main thread waits for the X server without a time limit: in poll
# with a timeout of -1 (or ppoll with none), where xcb waits for a reply; the game's own sleeps
# all have one.
waits_on_server() {
  local nr a1 a2 a3 rest
  read -r nr a1 a2 a3 rest <"/proc/$game_pid/syscall" 2>/dev/null || return 1
  { [ "$nr" = 7 ] && { [ "$a3" = 0xffffffff ] || [ "$a3" = 0xffffffffffffffff ]; }; } || { [ "$nr" = 271 ] && [ "$a3" = 0x0 ]; }
}

show_stuck() {
  ps -o pid,stat,wchan:32,etime,cmd -p "$game_pid" >&2 || true
  command -v gdb >/dev/null && gdb -p "$game_pid" -batch -ex "thread apply all bt 25" 2>/dev/null |
    grep -E '^(#|Thread)' >&2 || true
}

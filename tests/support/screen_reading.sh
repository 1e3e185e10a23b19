# Reading the real game's screen back from the X server, for the end-to-end scripts that
# drive it with real key presses; sourced, not run.  The script sets `game_pid` (the game),
# `capture` (the X window to read: `root`, or the game's window id) and defines `fail` and
# `in_time` (the session's time limit) before it calls these.
#
#   area GEOMETRY                a checksum of what that part of the screen shows now
#   colours GEOMETRY             how many colours that part of the screen shows
#   alive WHAT                   fails unless the game still runs (waiting for WHAT)
#   wait_changed WHAT GEOMETRY BEFORE
#                                waits until that part differs from the checksum BEFORE and
#                                reads the same twice in a row (a screen fully drawn); prints it
# The game draws at the top left: these parts of its 1024 by 768 screen (WxH+X+Y) tell its
# screens apart.
name_area=288x20+736+400     # the name in the name entry
menu_area=400x260+566+490    # the main menu's button panel
box_area=300x150+400+300     # the middle of a message box
keys_area=400x50+300+380     # the key lines of the two exit dialogs
story_area=500x300+450+180   # the story text
status_area=1024x20+0+0      # the game's status line

area() {
  import -window "$capture" -crop "$1" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
colours() {
  import -window "$capture" -crop "$1" +repage png:- 2>/dev/null | convert png:- -format %k info: 2>/dev/null || echo 0
}
alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game ended early (waiting for $1)"; }
wait_changed() {
  local last= now
  while in_time; do
    alive "$1"
    now=$(area "$2")
    if [ "$now" != "$3" ] && [ "$now" = "$last" ]; then echo "$now"; return; fi
    last=$now
    sleep 0.05
  done
  fail "timed out waiting for $1"
}

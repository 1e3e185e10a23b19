# Reading the real game's screen back from the X server, for the end-to-end scripts that
# drive it with real key presses; sourced, not run.  The script sets `game_pid` (the game),
# `capture` (the X window to read: `root`, or the game's window id) and defines `fail` and
# `in_time` (the session's time limit, `deadline` in SECONDS) before it calls these.
#
#   look                         one read of the whole of `capture` (one `import`), kept in
#                                $look_file; the calls below that name no read use it
#   seen GEOMETRY                a checksum of that part of the last look
#   area GEOMETRY                a look, and the checksum of that part of it
#   colours GEOMETRY             how many colours that part of the screen shows (a look)
#   alive WHAT                   fails unless the game still runs (waiting for WHAT)
#   wait_changed WHAT GEOMETRY BEFORE
#                                waits until that part differs from the checksum BEFORE and
#                                reads the same twice in a row (a screen fully drawn); prints it
#   screen_now                   what the last look shows, in words (see there)
#   bounded COMMAND...           runs COMMAND, ended (status 124) when the session's limit
#                                runs out: no read or key waits past it
#
# The game plays on while a script reads its screen, and a read may come late (a busy
# machine): a script that must act before play moves on decides from one look, never from
# several reads one after the other.  QUILLFEN_E2E_LATE_READS=SECONDS makes every read that
# late on purpose (late_reads/import, first on PATH), the way a busy machine does.
if [ -n "${QUILLFEN_E2E_LATE_READS:-}" ]; then
  PATH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/late_reads:$PATH
  export QUILLFEN_E2E_LATE_READS
fi
# The game draws at the top left: these parts of its 1024 by 768 screen (WxH+X+Y) tell its
# screens apart.
name_area=288x20+736+400     # the name in the name entry
menu_area=400x260+566+490    # the main menu's button panel
box_area=300x150+400+300     # the middle of a message box
keys_area=400x50+300+380     # the key lines of the two exit dialogs
story_area=500x300+450+180   # the story text
status_area=1024x20+0+0      # the game's status line
box_red_area=460x40+282+345  # the game-over box's second and third red lines

bounded() {
  local left=$(( ${deadline:-0} - SECONDS ))
  [ "$left" -gt 0 ] || return 124
  timeout -k 5 "$left" "$@"
}

look_file=  # set by each look: its picture, in the work folder
look() {
  local reader left=$(( ${deadline:-0} - SECONDS ))
  look_file=${work:-${TMPDIR:-/tmp}}/look.miff
  : >"$look_file"
  # import asked for a window that is gone (the game ended between two reads) waits for a
  # click to choose one, for ever: it is ended as soon as the game is, or the session's limit
  # runs out.  A read that fails leaves no picture, which reads as nothing the game shows.
  [ "$left" -gt 0 ] || return 0
  timeout -k 5 "$left" import -window "$capture" "miff:$look_file" 2>/dev/null &
  reader=$!
  while kill -0 "$reader" 2>/dev/null; do
    if [ -n "${game_pid:-}" ] && ! kill -0 "$game_pid" 2>/dev/null; then
      kill "$reader" 2>/dev/null || true
      break
    fi
    sleep 0.02
  done
  { wait "$reader" || : >"$look_file"; } 2>/dev/null
}
seen() {
  [ -s "$look_file" ] || { echo none; return; }
  convert "$look_file" -crop "$1" +repage -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
area() { look; seen "$1"; }
colours() {
  look
  [ -s "$look_file" ] || { echo 0; return; }
  convert "$look_file" -crop "$1" +repage -format %k info: 2>/dev/null || echo 0
}
# counted GEOMETRY FX: how many pixels of that part of the last look the test FX holds for.
counted() {
  [ -s "$look_file" ] || { echo 0; return; }
  convert "$look_file" -crop "$1" +repage -fx "$2 ? 1 : 0" -format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0
}
# bright_share GEOMETRY: the share of that part of the last look that is bright, per thousand.
bright_share() {
  [ -s "$look_file" ] || { echo 0; return; }
  convert "$look_file" -crop "$1" +repage -colorspace gray -threshold 35% -format '%[fx:round(1000*mean)]' info: 2>/dev/null || echo 0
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

# What the last look shows, told from that one picture (the script sets `keys_dialog`, the
# key lines of the exit dialogs, and `menu`, the main menu's button panel, once it has seen
# them):
#   "the game's exit dialog", "the menu's exit dialog"
#                 the key lines both show, told apart by what lies under them: the game's
#                 status line (a pale band with the score and lives, dimmed) or the title
#                 picture's night sky
#   "the life-lost box", "the game-over box"
#                 the box's lines in cyan (drawn dark teal on it: no red, some green) where the
#                 dialogs have their key lines (pink, no green) and play has none; the game
#                 over's has three red lines where the life-lost box has its first cyan one
#   "play"        the game's status line, in full (play, or the death before a box)
#   "the main menu"
#   "another screen", "no picture (the read failed)"
# The status line is a pale band with dark letters: some 860 of a thousand of its pixels
# bright in play and under a box, some 430 under the game's dialog; the front end's screens
# show the band without letters (all of it bright) and the menu its night sky (under 70).
screen_now() {
  local top
  [ -s "$look_file" ] || { echo "no picture (the read failed)"; return; }
  top=$(bright_share "$status_area")
  if [ -n "${keys_dialog:-}" ] && [ "$(seen "$keys_area")" = "$keys_dialog" ]; then
    if [ "$top" -gt 200 ]; then echo "the game's exit dialog"; else echo "the menu's exit dialog"; fi
  elif [ "$(counted "$keys_area" '(r < 0.02 && g > 0.2)')" -gt 400 ]; then
    if [ "$(counted "$box_red_area" '(r > 0.3 && g < 0.1 && b < 0.1)')" -gt 500 ]; then
      echo "the game-over box"
    else
      echo "the life-lost box"
    fi
  elif [ "$top" -gt 600 ] && [ "$top" -lt 970 ]; then
    echo play
  elif [ -n "${menu:-}" ] && [ "$(seen "$menu_area")" = "$menu" ]; then
    echo "the main menu"
  else
    echo "another screen"
  fi
}

# The real game in a window, for the scripts that read a property of that window; sourced,
# not run.
#
#   start_game_window SOURCE_DIR GAME   starts GAME on DISPLAY (a private Xvfb when there is
#                                       none) with a temporary HOME and the dummy audio
#                                       driver; everything is ended and removed on exit
#   window_property WHAT NAME ARGS...   waits until a window of the game answers
#                                       `xprop ARGS...` with a line "NAME = value", prints the
#                                       value; fails naming WHAT when the game ends first or
#                                       QUILLFEN_WINDOW_TIMEOUT seconds (default 120) pass
# It never sleeps for a fixed time before a check: it asks again every tenth of a second.
game_window_pid=
game_window_home=

game_window_cleanup() {
    if [ -n "$game_window_pid" ]; then
        kill "$game_window_pid" 2>/dev/null || true
        wait "$game_window_pid" 2>/dev/null || true
    fi
    [ -n "$game_window_home" ] && rm -rf "$game_window_home"
    if [ -n "${XVFB_PID:-}" ]; then stop_private_xvfb; fi
}

start_game_window() {
    local src=$1 game=$2 tool
    for tool in xdotool xprop; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./build.sh installs it)" >&2; exit 1; }
    done
    if [ -z "${DISPLAY:-}" ]; then
        . "$src/tests/support/private_xvfb.sh"
        start_private_xvfb
    fi
    game_window_home=$(mktemp -d)
    trap game_window_cleanup EXIT
    HOME=$game_window_home SDL_AUDIODRIVER=dummy "$game" >/dev/null 2>&1 &
    game_window_pid=$!
}

window_property() {
    local what=$1 name=$2 value= w deadline left
    shift 2
    deadline=$((SECONDS + ${QUILLFEN_WINDOW_TIMEOUT:-120}))
    while [ -z "$value" ]; do
        kill -0 "$game_window_pid" 2>/dev/null || { echo "FAIL: the game ended before its window showed" >&2; exit 1; }
        [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: no window of the game${what:+ $what} within the time" >&2; exit 1; }
        # Each X call bounded by what is left of the wait: a server that stops answering
        # ends it with the message above, not by CTest's limit.
        left=$(( deadline - SECONDS + 1 ))
        for w in $(timeout -k 5 "$left" xdotool search --pid "$game_window_pid" 2>/dev/null || true); do
            value=$(timeout -k 5 "$left" xprop -id "$w" "$@" 2>/dev/null | sed -n "s/^$name = //p")
            [ -n "$value" ] && break
        done
        [ -n "$value" ] || sleep 0.1
    done
    echo "$value"
}

# A private X server for the scripts that need a display of their own; sourced, not run.
#
#   start_private_xvfb [SCREEN]
#                         starts Xvfb on a display number the server picks itself
#                         (-displayfd, so two runs side by side never take the same one), waits
#                         until it answers, and exports DISPLAY; SCREEN is its size and depth
#                         (default 1280x1024x24)
#   stop_private_xvfb     ends it (let go first, should a test have stopped it) and waits
#                         until it is gone
#
# -noreset: by default the server starts over whenever its last client leaves, and a client
# that comes in the middle of that (the next test program) is turned away.
# QUILLFEN_XVFB_TIMEOUT (seconds, default 60) bounds the wait for the server.
# QUILLFEN_XVFB_ARGS: more arguments for the server (e.g. "-extension MIT-SHM"), split on spaces.
XVFB_PID=

start_private_xvfb() {
    local numfile deadline screen=${1:-1280x1024x24}
    numfile=$(mktemp)
    deadline=$(( SECONDS + ${QUILLFEN_XVFB_TIMEOUT:-60} ))
    # shellcheck disable=SC2086 # the extra arguments are words of their own
    Xvfb -displayfd 3 -noreset -screen 0 "$screen" -nolisten tcp ${QUILLFEN_XVFB_ARGS:-} 3>"$numfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    until [ -s "$numfile" ]; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            echo "the X server did not start" >&2
            rm -f "$numfile"
            stop_private_xvfb
            return 1
        fi
        sleep 0.1
    done
    export DISPLAY=:$(head -n1 "$numfile")
    rm -f "$numfile"
    until xdpyinfo >/dev/null 2>&1; do
        if ! kill -0 "$XVFB_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            echo "the X server on $DISPLAY does not answer" >&2
            stop_private_xvfb
            return 1
        fi
        sleep 0.1
    done
}

stop_private_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill -CONT "$XVFB_PID" 2>/dev/null || true
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}

#!/usr/bin/env bash
# The desktop entry is matched to the game's window: its StartupWMClass is the class the real
# window carries (xprop WM_CLASS, as SDL sets it), so a task bar shows the entry's icon.
# Uses DISPLAY when there is one, else a private Xvfb; waits for the window, never a fixed time.
#   tests/package/window_class.sh SOURCE_DIR GAME DESKTOP_ENTRY
set -euo pipefail
src=$1 game=$2 entry=$3
for tool in xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./build.sh installs it)" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}" ]; then
    . "$src/tests/support/private_xvfb.sh"
    start_private_xvfb
fi
home=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    rm -rf "$home"
    if [ -n "${XVFB_PID:-}" ]; then stop_private_xvfb; fi
}
trap cleanup EXIT

HOME=$home SDL_AUDIODRIVER=dummy "$game" >/dev/null 2>&1 &
pid=$!
deadline=$((SECONDS + ${QUILLFEN_WINDOW_TIMEOUT:-120}))
class=
while [ -z "$class" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the game ended before its window showed" >&2; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: no window of the game within the time" >&2; exit 1; }
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        class=$(xprop -id "$w" WM_CLASS 2>/dev/null | sed -n 's/^WM_CLASS(STRING) = //p')
        [ -n "$class" ] && break
    done
    [ -n "$class" ] || sleep 0.1
done
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
echo "window class: $class; the entry's StartupWMClass: $wanted"
# WM_CLASS holds the instance name and the class name; a task bar matches either.
[ "$class" = "\"$wanted\", \"$wanted\"" ] || { echo "FAIL: the window's class is $class, the entry says $wanted" >&2; exit 1; }

#!/usr/bin/env bash
# The game's window carries its icon: the X window's _NET_WM_ICON holds exactly the picture the
# generator painted for the window (its RGBA bytes in the generated source), so a panel or task
# switcher that does not read the desktop entry shows it.  Uses DISPLAY when there is one, else
# a private Xvfb; waits for the window and its icon, never a fixed time.
#   tests/assets/window_icon.sh SOURCE_DIR GAME WINDOW_ICON_CPP
set -euo pipefail
src=$1 game=$2 painted=$3
for tool in xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (./build.sh installs it)" >&2; exit 1; }
done
[ -s "$painted" ] || { echo "FAIL: no painted window icon at $painted" >&2; exit 1; }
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
icon=
while [ -z "$icon" ]; do
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the game ended before its window showed" >&2; exit 1; }
    [ "$SECONDS" -lt "$deadline" ] || { echo "FAIL: no window of the game with an icon within the time" >&2; exit 1; }
    for w in $(xdotool search --pid "$pid" 2>/dev/null || true); do
        # The numbers only: width, height, then one ARGB value a pixel.
        icon=$(xprop -id "$w" -notype 32c _NET_WM_ICON 2>/dev/null | sed -n 's/^_NET_WM_ICON = //p')
        [ -n "$icon" ] && break
    done
    [ -n "$icon" ] || sleep 0.1
done

# The painted picture's bytes (r, g, b, a a pixel) as the ARGB values X keeps, after its size.
wanted=$(sed -n 's/^const int kWindowIconSide = \([0-9]*\);/\1/p' "$painted")
[ -n "$wanted" ] || { echo "FAIL: $painted names no icon size" >&2; exit 1; }
expected=$(sed -n '/kWindowIconRgba\[[0-9]*\] = {/,/};/p' "$painted" | tr -c '0-9\n' ' ' | tr '\n' ' ' |
    awk -v side="$wanted" '{
        n = 0
        for (i = 2; i <= NF; ++i) v[n++] = $i   # $1 is the array length
        printf "%d, %d", side, side
        for (i = 0; i + 3 < n; i += 4) printf ", %.0f", ((v[i + 3] * 256 + v[i]) * 256 + v[i + 1]) * 256 + v[i + 2]
    }')
got=$(echo "$icon" | tr -d ' ')
want=$(echo "$expected" | tr -d ' ')
echo "window icon: $(echo "$icon" | cut -d, -f1-2 | tr -d ' ') px, $(echo "$got" | tr ',' '\n' | wc -l) values"
[ "$got" = "$want" ] || {
    echo "FAIL: the window's icon is not the painted $wanted px picture" >&2
    echo "  window:  $(echo "$got" | cut -c1-120)..." >&2
    echo "  painted: $(echo "$want" | cut -c1-120)..." >&2
    exit 1
}
echo "the window carries the painted icon"

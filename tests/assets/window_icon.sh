#!/usr/bin/env bash
# The game's window carries its icon: the X window's _NET_WM_ICON holds exactly the picture the
# generator painted for the window (its RGBA bytes in the generated source), so a panel or task
# switcher that does not read the desktop entry shows it.  Uses DISPLAY when there is one, else
# a private Xvfb; waits for the window and its icon, never a fixed time.
#   tests/assets/window_icon.sh SOURCE_DIR GAME WINDOW_ICON_CPP
set -euo pipefail
src=$1 game=$2 painted=$3
[ -s "$painted" ] || { echo "FAIL: no painted window icon at $painted" >&2; exit 1; }
. "$src/tests/support/game_window.sh"
start_game_window "$src" "$game"
# The numbers only: width, height, then one ARGB value a pixel.
icon=$(window_property "with an icon" _NET_WM_ICON -notype 32c _NET_WM_ICON)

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

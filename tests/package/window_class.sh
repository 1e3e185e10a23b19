#!/usr/bin/env bash
# The desktop entry is matched to the game's window: its StartupWMClass is the class the real
# window carries (xprop WM_CLASS, as SDL sets it), so a task bar shows the entry's icon.
# Uses DISPLAY when there is one, else a private Xvfb; waits for the window, never a fixed time.
#   tests/package/window_class.sh SOURCE_DIR GAME DESKTOP_ENTRY
set -euo pipefail
src=$1 game=$2 entry=$3
. "$src/tests/support/game_window.sh"
start_game_window "$src" "$game"
class=$(window_property "" 'WM_CLASS(STRING)' WM_CLASS)
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
echo "window class: $class; the entry's StartupWMClass: $wanted"
# WM_CLASS holds the instance name and the class name; a task bar matches either.
[ "$class" = "\"$wanted\", \"$wanted\"" ] || { echo "FAIL: the window's class is $class, the entry says $wanted" >&2; exit 1; }

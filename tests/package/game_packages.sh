#!/usr/bin/env bash
# A player's set-up installs only build.sh's GAME_PACKAGES and builds with -DBUILD_TESTING=OFF,
# so everything that build reaches for must come from those packages: each pkg-config module
# the game and its asset generator ask for, and each font the generator letters with, is
# owned by one of them (a package that only a test package happens to pull in is a set-up
# that fails on a fresh machine).  And the game-only configure must look for no test package
# and make no test, benchmark or fuzzing target.
#   tests/package/game_packages.sh SOURCE_DIR
set -euo pipefail
src=$1
command -v dpkg-query >/dev/null || { echo "FAIL: dpkg is missing: this check is for Debian" >&2; exit 1; }

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The list as build.sh writes it, read without running build.sh.
eval "$(sed -n '/^GAME_PACKAGES=(/,/^)/p' "$src/build.sh")"
[ "${#GAME_PACKAGES[@]}" -gt 0 ] || { echo "FAIL: no GAME_PACKAGES list in build.sh" >&2; exit 1; }
listed() { local p; for p in "${GAME_PACKAGES[@]}"; do [ "$p" = "$1" ] && return 0; done; return 1; }
# The package (architecture dropped) that owns a file, or nothing.
owner() { dpkg-query -S "$1" 2>/dev/null | head -n1 | sed 's/:.*//; s/,.*//'; }
needs() {  # needs WHAT FILE
    local pkg
    pkg=$(owner "$2")
    if [ -z "$pkg" ]; then fail "$1: no installed package owns $2"
    elif ! listed "$pkg"; then fail "$1 comes from $pkg, which build.sh's GAME_PACKAGES does not list"; fi
}

# The pkg-config modules of the game's part of CMakeLists.txt (above the tests) and of the
# asset generator.
modules=$( { sed '/^option(BUILD_TESTING/q' "$src/CMakeLists.txt"; cat "$src/tools/assetgen/CMakeLists.txt"; } |
    sed -n 's/^ *pkg_check_modules([A-Z0-9_]* REQUIRED IMPORTED_TARGET \([^)]*\)).*/\1/p' | tr ' ' '\n' | sort -u)
[ -n "$modules" ] || fail "no pkg-config module found in the game's CMake files"
for m in $modules; do
    dir=$(pkg-config --variable=pcfiledir "$m" 2>/dev/null) || { fail "pkg-config module $m is not installed"; continue; }
    needs "pkg-config module $m" "$dir/$m.pc"
done

# The fonts the generator opens, in the folder its CMake file gives it.
fontdir=$(sed -n 's/.*QUILLFEN_FONT_DIR="\([^"]*\)".*/\1/p' "$src/tools/assetgen/CMakeLists.txt")
[ -n "$fontdir" ] || fail "no QUILLFEN_FONT_DIR in tools/assetgen/CMakeLists.txt"
fonts=$(grep -ohE '"[A-Za-z0-9_-]+\.ttf"' "$src"/tools/assetgen/*.cpp | tr -d '"' | sort -u)
[ -n "$fonts" ] || fail "no font named in tools/assetgen"
for f in $fonts; do needs "the font $f" "$fontdir/$f"; done

# The game-only configure: no test package looked for, no test target made.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
if cmake -S "$src" -B "$tmp" -G Ninja -DBUILD_TESTING=OFF >"$tmp/configure.log" 2>&1; then
    found=$(grep -E '^(GTest|benchmark|Python3)_[A-Z_]*(DIR|EXECUTABLE)[:=]' "$tmp/CMakeCache.txt" || true)
    [ -z "$found" ] || fail "the game-only configure looks for test packages: $found"
    targets=$(ninja -C "$tmp" -t targets all | sed 's/:.*//' | grep -E '^(test_|bench_|fuzz_|soak|long_name_frame)' || true)
    [ -z "$targets" ] || fail "the game-only configure makes test targets: $(echo $targets)"
    [ ! -e "$tmp/CTestTestfile.cmake" ] || fail "the game-only configure registers tests"
else
    cat "$tmp/configure.log" >&2
    fail "the game-only configure (-DBUILD_TESTING=OFF) fails"
fi

[ "$failures" -eq 0 ] || { echo "$failures failure(s)" >&2; exit 1; }
echo "the game's packages cover its build: modules $(echo $modules), fonts $(echo $fonts)"

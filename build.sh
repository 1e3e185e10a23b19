#!/usr/bin/env bash
# Installs the Debian 12 packages a build needs, then configures and builds in ./build.
# Installs nothing of the game itself (./setup.sh does that after this).  Safe to run again.
#   ./build.sh                 everything: the game, its tests, benchmarks and fuzzing
#                              targets, and the tools the tests run (./run-tests.sh uses this)
#   ./build.sh --game          the game alone, as a player builds it (./setup.sh uses this):
#                              only the packages the game and its asset generator need to
#                              build and run, configured with -DBUILD_TESTING=OFF
#   BUILD_TYPE=Debug ./build.sh     another CMake build type (default RelWithDebInfo)
#   JOBS=4 ./build.sh               builds on 4 cores (default: all of them)
set -euo pipefail
cd "$(dirname "$0")"

mode=all
case "${1:-}" in
  "") ;;
  --game) mode=game ;;
  *) echo "build.sh: unknown option '$1' (use --game or nothing)" >&2; exit 1 ;;
esac

# What the game needs to build and to run: the compiler and build tools; SDL2, libpng, zlib,
# Ogg Vorbis and Xlib (the window hears of a lost X server through it); for the asset generator libvorbisenc (in libvorbis-dev), FreeType and the
# DejaVu fonts it letters with (the condensed and bold italic faces are in the extra set);
# and Mesa's OpenGL, which the window draws through.
GAME_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libogg-dev libvorbis-dev libx11-dev
  libfreetype-dev fonts-dejavu-core fonts-dejavu-extra
  libgl1-mesa-dri libglx-mesa0
)
# What the tests, the benchmarks and the checks add: GoogleTest, Google Benchmark, clang for
# the sanitizer build and the fuzzers, Python for the include-layer check, Xvfb and the X
# tools of the window and end-to-end tests (tmux makes the terminal of one), PulseAudio and its
# pactl for the end-to-end test of a sound server that hangs, and the Debian tools of the
# package test.
TEST_PACKAGES=(
  git python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick mesa-utils tmux pulseaudio pulseaudio-utils
  desktop-file-utils appstream lintian groff-base man-db dpkg-dev file
)
PACKAGES=("${GAME_PACKAGES[@]}")
[ "$mode" = game ] || PACKAGES+=("${TEST_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "build.sh: these Debian packages are missing: ${missing[*]}" >&2
      echo "build.sh: install them as root (apt-get install ${missing[*]}), or run this as a user with sudo" >&2
      exit 1
    fi
    SUDO="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Said either way, so a build folder used for both keeps to what was asked last.
if [ "$mode" = game ]; then testing=OFF; else testing=ON; fi
BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DBUILD_TESTING="$testing"
cmake --build build -j"${JOBS:-$(nproc)}"

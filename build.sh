#!/usr/bin/env bash
# Installs everything the game, its asset generator, its tests and benchmarks need on a
# Debian 12 machine, then configures and builds in ./build.  Installs nothing of the game
# itself (./setup.sh does that after this).  Safe to run again.
#   BUILD_TYPE=Debug ./build.sh     another CMake build type (default RelWithDebInfo)
#   JOBS=4 ./build.sh               builds on 4 cores (default: all of them)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  build-essential cmake ninja-build pkg-config git python3
  libsdl2-dev libpng-dev zlib1g-dev libogg-dev libvorbis-dev
  libfreetype-dev fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick
  libgl1-mesa-dri libglx-mesa0 mesa-utils
  desktop-file-utils appstream lintian groff-base man-db dpkg-dev file
)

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

BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE"
cmake --build build -j"${JOBS:-$(nproc)}"

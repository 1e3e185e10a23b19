#!/usr/bin/env bash
# Installs every package the game, its tests and benchmarks need, builds (./build.sh), and
# installs the game so a player can start it from a desktop menu or as `quillfen`.  Safe to
# run again.
set -euo pipefail
cd "$(dirname "$0")"
./build.sh

if [ "$(id -u)" -eq 0 ]; then
  cmake --install build >/dev/null
elif command -v sudo >/dev/null; then
  sudo cmake --install build >/dev/null
fi

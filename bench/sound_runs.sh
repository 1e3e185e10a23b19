# What the benchmarks that start the real game again and again with its sound (first_sound.sh,
# sound_server_start.sh) share; sourced, not run, after the script set `here` (its folder) and
# `default_runs`.  Reads the script's arguments ([build-dir] [runs]) and sets build, runs,
# game (QUILLFEN_BENCH_GAME or the build's), preload (the benchmarks' preload library) and
# work (a folder removed at the end); checks the tools; starts a private Xvfb; offers a
# private PulseAudio (tests/support/private_pulse.sh, its folder $sound), stopped at the end
# with the X server.
#
#   fresh_home    an empty HOME with its Documents folder, for one run ($work/home)
set -euo pipefail
build=${1:-build}
runs=${2:-$default_runs}
game=${QUILLFEN_BENCH_GAME:-$(cd "$build" && pwd)/quillfen}
preload=$(cd "$build" && pwd)/libbench_first_picture.so
[ -x "$game" ] && [ -f "$preload" ] || { echo "build the game and the benchmarks in $build first"; exit 1; }
for tool in Xvfb pulseaudio pactl python3; do
  command -v "$tool" >/dev/null || { echo "no $tool: ./build.sh installs it"; exit 1; }
done
. "$here/../tests/support/private_xvfb.sh"

work=$(mktemp -d)
. "$here/../tests/support/private_pulse.sh"
sound=$work/pulse
cleanup() { stop_sound_server; stop_private_xvfb; rm -rf "$work"; }
trap cleanup EXIT
start_private_xvfb || { echo "no private X server"; exit 1; }

fresh_home() {
  rm -rf "$work/home" && mkdir -p "$work/home/Documents"
  echo "$work/home"
}

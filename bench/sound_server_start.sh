#!/usr/bin/env bash
# What a sound server costs the game's start and end, in runs of the real game in a real
# window (a private Xvfb, a fresh HOME each run): the time from the start to the first
# picture, and from a SIGTERM on the name prompt to the process's end, with SDL's dummy
# driver (no server at all), a private PulseAudio that answers, and the same server stopped
# (SIGSTOP) before the game starts.  Medians, minimums and maximums of the runs.  The figures
# of bench/README.md ("A sound server that does not answer").
#
#   bench/sound_server_start.sh [build-dir] [runs]     (defaults: build, 5 runs a way)
#
# The first picture is timed from outside: the game runs with the benchmarks' preload library
# (build/libbench_first_picture.so), which writes the monotonic time of its first present to
# a descriptor.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
default_runs=5
# shellcheck source=sound_runs.sh
. "$here/sound_runs.sh"

# One run: prints "<ms to the first picture> <ms from SIGTERM to the end>".  The game is
# started by Python, which reads the monotonic clock on both sides of the start.
one_run() {
  local home
  home=$(fresh_home)
  HOME=$home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=$1 LD_PRELOAD=$preload python3 - "$game" <<'EOF'
import os, signal, subprocess, sys, time
r, w = os.pipe()
env = dict(os.environ, QUILLFEN_BENCH_PICTURE_FD=str(w))
start = time.monotonic_ns()
game = subprocess.Popen([sys.argv[1]], env=env, pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(w)
os.environ.pop("LD_PRELOAD", None)
line = os.fdopen(r).readline().split()
if len(line) < 2:
    game.kill(); sys.exit("the game showed no picture")
picture = int(line[1]) - start
# The name prompt is up: a SIGTERM there saves and ends the game.
sent = time.monotonic_ns()
game.send_signal(signal.SIGTERM)
game.wait(timeout=60)
print(picture // 1000000, (time.monotonic_ns() - sent) // 1000000)
EOF
}

# Median, minimum and maximum of the numbers on standard input.
stats() { sort -n | awk '{v[NR] = $1} END {printf "median %d ms (%d to %d)", v[int((NR + 1) / 2)], v[1], v[NR]}'; }

measure() {
  local what=$1 driver=$2 server=$3 n out
  : >"$work/picture"; : >"$work/end"
  for (( n = 0; n < runs; n++ )); do
    case $server in
      none) ;;
      running) start_sound_server || { echo "the sound server did not start"; exit 1; } ;;
      stopped) start_sound_server || { echo "the sound server did not start"; exit 1; }; kill -STOP "$sound_pid" ;;
    esac
    out=$(one_run "$driver")
    echo "${out% *}" >>"$work/picture"
    echo "${out#* }" >>"$work/end"
    stop_sound_server
  done
  printf '%-36s first picture %s; SIGTERM to end %s\n' "$what" "$(stats <"$work/picture")" "$(stats <"$work/end")"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs a way"
measure "no sound server (SDL's dummy driver)" dummy none
measure "a PulseAudio that answers" pulseaudio running
measure "a PulseAudio stopped before the start" pulseaudio stopped
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

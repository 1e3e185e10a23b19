#!/usr/bin/env bash
# The first picture beside the first sound, in runs of the real game in a real window (a
# private Xvfb, a fresh HOME each run): when the first picture had reached the X server and
# when the first sample that is not silence was handed to the sound device, with SDL's dummy
# driver and with a private PulseAudio (a null sink), on the name prompt of a first run (its
# ding) and on the main menu of a saved run (its tune).  A player must never hear the game
# before seeing it: "sound - picture" is to be at least 0 in every run.  Medians, minimums and
# maximums of the runs; the figures of bench/README.md ("The first picture and the first
# sound").  The machine's load is printed before and after: the order of the two is what
# changes with it.
#
#   bench/first_sound.sh [build-dir] [runs]     (defaults: build, 7 runs a way)
#
# Both moments are taken from outside by the benchmarks' preload library
# (build/libbench_first_picture.so): the picture's after the first present returned, its GL
# drawing finished and a round trip to the X server; the sound's from SDL's audio thread,
# right after the game's callback filled the buffer.  QUILLFEN_BENCH_GAME=<path> measures
# another build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
default_runs=7
# shellcheck source=sound_runs.sh
. "$here/sound_runs.sh"

# One run: prints "<picture shown> <first present> <first sound>", each in ms from the
# spawn but the present's (its own length), or "- - -" for a moment that did not come within
# 20 s.  The game is started by Python, which reads the monotonic clock as it spawns it.
one_run() {
  local home
  home=$(fresh_home)
  HOME=$home SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=$1 python3 - "$game" "$preload" "$2" <<'EOF'
import os, select, struct, subprocess, sys, time
game, preload, screen = sys.argv[1:4]
if screen == "menu":
    # The default settings with a player's name (left, right, up, down, fire, sound, music,
    # full screen, personal best): start-up goes straight to the main menu.
    with open(os.path.join(os.environ["HOME"], "Documents", "QuillfenSettings.dat"), "wb") as f:
        f.write(struct.pack("<9i", 37, 39, 38, 40, 162, 1, 1, 0, 0) + b"Benchmark\r\n")
picture_r, picture_w = os.pipe()
sound_r, sound_w = os.pipe()
env = dict(os.environ, LD_PRELOAD=preload, QUILLFEN_BENCH_PICTURE_FD=str(picture_w),
           QUILLFEN_BENCH_SOUND_FD=str(sound_w))
start = time.monotonic_ns()
proc = subprocess.Popen([game], env=env, pass_fds=(picture_w, sound_w), stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
os.close(picture_w)
os.close(sound_w)
text = {picture_r: b"", sound_r: b""}
waiting = set(text)
deadline = time.monotonic() + 20
while waiting and time.monotonic() < deadline:
    for fd in select.select(list(waiting), [], [], 0.5)[0]:
        got = os.read(fd, 4096)
        if got:
            text[fd] += got
        else:
            waiting.discard(fd)
proc.kill()
proc.wait()
ms = lambda ns: str((int(ns) - start) // 1000000)
shown = present = heard = "-"
picture = text[picture_r].split()
if len(picture) >= 6:
    shown, present = ms(picture[3]), str((int(picture[1]) - int(picture[5])) // 1000000)
for line in text[sound_r].decode().splitlines():
    if line.startswith("first-sound "):
        heard = ms(line.split()[1])
print(shown, present, heard)
EOF
}

# Median, minimum and maximum of the numbers on standard input ("-" when a run had none).
stats() {
  sort -n | awk '$1 == "-" {lost++; next} {v[++n] = $1}
    END {if (!n) {printf "none"; exit} printf "%d ms (%d to %d)", v[int((n + 1) / 2)], v[1], v[n]; if (lost) printf ", %d runs without", lost}'
}

measure() {
  local what=$1 driver=$2 screen=$3 n out shown present heard early=0
  : >"$work/shown"; : >"$work/present"; : >"$work/heard"; : >"$work/gap"
  for (( n = 0; n < runs; n++ )); do
    if [ "$driver" = pulseaudio ]; then
      start_sound_server || { echo "the sound server did not start"; exit 1; }
    fi
    out=$(one_run "$driver" "$screen")
    read -r shown present heard <<<"$out"
    echo "$shown" >>"$work/shown"; echo "$present" >>"$work/present"; echo "$heard" >>"$work/heard"
    if [ "$shown" != - ] && [ "$heard" != - ]; then
      echo $(( heard - shown )) >>"$work/gap"
      [ "$heard" -ge "$shown" ] || early=$(( early + 1 ))
    fi
    stop_sound_server
  done
  printf '%s\n  picture shown %s; its present %s\n  first sound %s; sound - picture %s; heard first in %d of %d runs\n' \
    "$what" "$(stats <"$work/shown")" "$(stats <"$work/present")" "$(stats <"$work/heard")" \
    "$(stats <"$work/gap")" "$early" "$runs"
}

echo "load: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores; $runs runs a way"
measure "name prompt, SDL's dummy driver" dummy prompt
measure "name prompt, a private PulseAudio" pulseaudio prompt
measure "main menu, SDL's dummy driver" dummy menu
measure "main menu, a private PulseAudio" pulseaudio menu
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

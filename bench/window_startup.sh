#!/usr/bin/env bash
# The window start-up figures of bench/README.md: the game's first picture beside a bare SDL2
# window's, in one run, under a private Xvfb, everything (the X server too) held to two
# cores, with the machine's load before and after.
#
#   bench/window_startup.sh [build-dir] [cores]     (defaults: build, 0,1)
# Extra Google Benchmark flags go in QUILLFEN_BENCH_FLAGS (e.g. --benchmark_repetitions=3).
set -euo pipefail
build=${1:-build}
cores=${2:-0,1}
bench=$build/bench_window_startup_bench
[ -x "$bench" ] || { echo "no $bench: build first (Google Benchmark must be installed)"; exit 1; }
command -v Xvfb >/dev/null || { echo "no Xvfb: the window figures need an X server"; exit 1; }
command -v taskset >/dev/null || { echo "no taskset (util-linux)"; exit 1; }
. "$(dirname "$0")/../tests/support/private_xvfb.sh"
trap stop_private_xvfb EXIT
# The X server draws the window too: it is held to the same cores.  The function only ever
# runs in the background job start_private_xvfb makes, and exec makes that job the server
# itself, so that stopping the job's process stops the server.
Xvfb() { exec taskset -c "$cores" Xvfb "$@"; }
start_private_xvfb
echo "load: $(cut -d' ' -f1-3 /proc/loadavg), cores $cores of $(nproc --all)"
# shellcheck disable=SC2086
taskset -c "$cores" "$bench" --benchmark_counters_tabular=true ${QUILLFEN_BENCH_FLAGS:-}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

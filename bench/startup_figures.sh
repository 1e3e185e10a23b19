#!/usr/bin/env bash
# The start-up and memory figures of bench/README.md in one go: the headless ones, then the real
# window's under a private Xvfb (started here and stopped at the end), with the machine's load
# beside them.
#
#   bench/startup_figures.sh [build-dir]        (default: build)
set -euo pipefail
build=${1:-build}
bench=$build/bench_startup_bench
[ -x "$bench" ] || { echo "no $bench: build first (Google Benchmark must be installed)"; exit 1; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$bench" --benchmark_filter='BM_FirstFrame|BM_MenuPeakMemory'
command -v Xvfb >/dev/null || { echo "no Xvfb: the window figures are left out"; exit 0; }
. "$(dirname "$0")/../tests/support/private_xvfb.sh"
trap stop_private_xvfb EXIT
start_private_xvfb
"$bench" --benchmark_filter='BM_Window'   # the menu, then a minute of play
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

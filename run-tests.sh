#!/usr/bin/env bash
# Installs every package, configures and builds everything, tests included (./build.sh; the
# game is not installed into the system, ./setup.sh does that), and runs every test: the unit
# and headless game tests, the window tests and the end-to-end sessions under Xvfb, then a
# sanitizer build (clang, AddressSanitizer + UndefinedBehaviorSanitizer) that runs the unit
# tests again, its own asset generator once, the random-input soak and the fuzzers.
#   QUILLFEN_SKIP_SANITIZED=1 ./run-tests.sh   skips the sanitizer build
#   QUILLFEN_SOAK_FRAMES=N ./run-tests.sh      makes the soak run N frames (default 200000)
#   JOBS=3 ./run-tests.sh                      builds both on 3 cores (default: all of them)
set -euo pipefail
cd "$(dirname "$0")"
./build.sh

# Window tests need a display: use the one we have, or a private Xvfb.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  . tests/support/private_xvfb.sh
  trap stop_private_xvfb EXIT
  start_private_xvfb
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --test-dir build --output-on-failure -j"$(nproc)"

if [ "${QUILLFEN_SKIP_SANITIZED:-0}" != "1" ]; then
  CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLFEN_SANITIZE=ON -DQUILLFEN_PREBUILT_ASSETS="$PWD/build" \
    -DQUILLFEN_SOAK_FRAMES="${QUILLFEN_SOAK_FRAMES:-200000}" >/dev/null
  cmake --build build-san -j"${JOBS:-$(nproc)}" --target test_programs assetgen soak long_name_frame fuzz_settings fuzz_http_reply
  # The unit tests (label unit) and the sanitizer-only checks (label sanitized) side by side;
  # every leak or undefined behaviour ends its test with a failure.
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}" \
    ctest --test-dir build-san -L 'unit|sanitized' --output-on-failure -j"$(nproc)"
fi

#!/usr/bin/env bash
# The first Flip's wait for the X server, where it shows: on a private Xvfb without MIT-SHM,
# where Mesa's software rasteriser hands the window its picture as a plain put and waits for
# nothing, so that only the game's own wait has the server hold the picture when the first
# present returns (tests/platform/first_present_test.cpp).
#   tests/platform/first_picture_without_shm.sh SOURCE_DIR TEST_PLATFORM
#   exit status 77 (skipped) without Xvfb
set -euo pipefail
src=$1 program=$2
command -v Xvfb >/dev/null || { echo "no Xvfb: skipped"; exit 77; }
. "$src/tests/support/private_xvfb.sh"
trap stop_private_xvfb EXIT
QUILLFEN_XVFB_ARGS="-extension MIT-SHM" start_private_xvfb
if xdpyinfo -queryExtensions | grep -q MIT-SHM; then
    echo "FAIL: the server on $DISPLAY still has MIT-SHM" >&2
    exit 1
fi
# The test starts an X server of its own (other window tests' windows cannot cover its window
# there): it is handed the same arguments.
out=$(QUILLFEN_XVFB_ARGS="-extension MIT-SHM" SDL_AUDIODRIVER=dummy timeout 240 "$program" --gtest_filter=Window.TheFirstPresentReturnsOnceTheServerHoldsThePicture 2>&1) || {
    echo "$out"
    exit 1
}
echo "$out"
# A test that was skipped or not found would pass without holding anything.
grep -q "the server lacks MIT-SHM" <<<"$out" && grep -q "^\[  PASSED  \] 1 test" <<<"$out" || {
    echo "FAIL: the test did not run on the server without MIT-SHM" >&2
    exit 1
}

#!/usr/bin/env bash
# The program a player installs is the game alone: its symbol table names no test hook (the
# project names those ...ForTests and ...ForHarness), nothing of the tests' harness, of their
# support library or of GoogleTest.  A test reaches into the game through seams the program
# leaves empty (the network's clock, the backend in use) and through code only the tests link.
#   tests/package/no_test_code.sh PROGRAM
set -euo pipefail
program=$1
command -v nm >/dev/null || { echo "FAIL: nm (binutils) is missing" >&2; exit 1; }
[ -x "$program" ] || { echo "FAIL: no program at $program" >&2; exit 1; }

symbols=$(nm -C "$program" 2>&1) || { echo "FAIL: nm could not read $program: $symbols" >&2; exit 1; }
# A stripped program lists nothing, and would pass blind: the game's own entry must be there.
grep -q ' GameMain()$' <<<"$symbols" || { echo "FAIL: nm lists no GameMain in $program (stripped?)" >&2; exit 1; }

test_code=$(grep -E 'ForTests|ForHarness|(^|[ (<,*&])(harness|testsupport|testing)::' <<<"$symbols" || true)
if [ -n "$test_code" ]; then
  echo "FAIL: $program holds test code:" >&2
  echo "$test_code" >&2
  exit 1
fi
echo "ok: $program holds no test code"

#!/usr/bin/env bash
# The end-to-end scripts' prologue holds a script to the sessions and X servers its test
# declares in tests/e2e/CMakeLists.txt (QUILLFEN_E2E_DECLARED), from which CTest's TIMEOUT is
# reckoned: one more than declared, or a longer limit, fails at once and says so; as many as
# declared pass, counted across the script's background jobs too.  Each case is a small
# script that sources the prologue with the X server's start made a no-op (no server and no
# game are needed), run with a hard time limit of its own.
set -uo pipefail
support=$(cd "$(dirname "$0")/../support" && pwd)
failed=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# expect WHAT STATUS MESSAGE DECLARED BODY [VAR=value...]: BODY, run after the prologue with
# QUILLFEN_E2E_DECLARED=DECLARED, must end with STATUS and say MESSAGE (a grep -E pattern;
# empty: nothing asked).
expect() {
  local what=$1 want=$2 message=$3 declared=$4 body=$5 status
  shift 5
  env "$@" QUILLFEN_E2E_DECLARED="$declared" timeout -s KILL 60 bash -c '
    set -euo pipefail
    game=/bin/false
    . "$1/e2e_prologue.sh"
    start_private_xvfb() { :; }
    eval "$2"' declared "$support" "$body" >"$out" 2>&1
  status=$?
  if [ "$status" -ne "$want" ]; then
    echo "FAIL: $what: status $status, not $want" >&2
    sed 's/^/  said: /' "$out" >&2
    failed=1
  elif [ -n "$message" ] && ! grep -q -E "$message" "$out"; then
    echo "FAIL: $what: it did not say /$message/" >&2
    sed 's/^/  said: /' "$out" >&2
    failed=1
  fi
}

over_sessions="starts session number 3, but t_e2e declares 2 \(SESSIONS of quillfen_e2e_test in tests/e2e/CMakeLists.txt\)"
expect "as many sessions and X servers as declared" 0 "" "t_e2e 2 1 300 60" \
  'start_display; new_session; new_session'
expect "one session more" 1 "$over_sessions" "t_e2e 2 1 300 60" 'new_session; new_session; new_session'
expect "one session more, by session" 1 "$over_sessions" "t_e2e 2 1 300 60" \
  'start_game() { :; }; session; session; session'
expect "one session more, in background jobs" 1 "$over_sessions" "t_e2e 2 0 300 60" \
  'pids=(); for i in 1 2 3; do ( new_session_with_display ) & pids+=($!); done
   s=0; for p in "${pids[@]}"; do wait "$p" || s=1; done; exit $s'
expect "sessions with their own X server count no X server" 0 "" "t_e2e 2 0 300 60" \
  'new_session_with_display; new_session_with_display'
expect "one X server more" 1 "starts X server number 2, but t_e2e declares 1 \(DISPLAYS of" "t_e2e 5 1 300 60" \
  'start_display; new_session; start_display'
expect "sessions longer than declared" 1 "a session's limit is 900 s here \(QUILLFEN_E2E_TIMEOUT\), but t_e2e's" \
  "t_e2e 2 1 300 60" 'new_session' QUILLFEN_E2E_TIMEOUT=900
expect "a script's own longer sessions" 1 "a session's limit is 600 s here" "t_e2e 2 1 300 60" 'new_session' \
  session_default=600
expect "an X server's longer wait" 1 "an X server's limit is 90 s here \(QUILLFEN_XVFB_TIMEOUT\)" \
  "t_e2e 2 1 300 60" 'start_display' QUILLFEN_XVFB_TIMEOUT=90
expect "run by hand: held to nothing" 0 "" "" 'for i in 1 2 3 4; do new_session; start_display; done'

[ "$failed" -eq 0 ] && echo "the prologue holds each script to its declared sessions and X servers"
exit "$failed"

#!/usr/bin/env bash
# The real game of a sanitizer build (ThreadSanitizer, -DQUILLFEN_TSAN=ON; or AddressSanitizer
# and UndefinedBehaviorSanitizer, -DQUILLFEN_SANITIZE=ON) in a real window (a private X server,
# a fresh HOME): the name entry, the main menu, the story screen, into play, then a SIGTERM,
# which must save the typed name and end the game by the signal.  Twice: on SDL's dummy audio
# driver, and on a real PulseAudio server of its own (a private one with a null sink, the
# game's stream seen on it), where SDL's audio thread runs the mixer's callback; then once
# more on PulseAudio, left by a Quit from the main menu (status 0).
#
#   tests/e2e/sanitized_session.sh PROGRAM [REPORTS]
#
# The sanitizers write each report to a file of its own in REPORTS (a folder of the script's
# own, removed at the end, when not given).  A report that names a function of the game's
# own sources (a frame in src/) fails the script; one wholly inside the libraries (Mesa,
# libpulse, SDL) is theirs: counted and listed, it fails nothing.  tools/tsan.supp names the
# libraries' reports that ThreadSanitizer leaves out.  Each session has a time limit of its
# own (QUILLFEN_E2E_TIMEOUT seconds, default 300; a sanitized game starts and draws several
# times slower than the normal one).
set -euo pipefail
game=$1
# shellcheck source=../support/e2e_prologue.sh
. "$(dirname "$0")/../support/e2e_prologue.sh"
# shellcheck source=../support/private_pulse.sh
. "$e2e_support/private_pulse.sh"
source_dir=$(cd "$e2e_support/../.." && pwd)
reports=${2:-$work/reports}
mkdir -p "$reports"
reports=$(cd "$reports" && pwd)
# One log_path for all three: a sanitizer reads the others' options too, and the last wins.
export TSAN_OPTIONS="suppressions=$source_dir/tools/tsan.supp second_deadlock_stack=1 log_path=$reports/report ${TSAN_OPTIONS:-}"
# The leaks LeakSanitizer finds at the exit of a real window session are the libraries' (dbus,
# libpulse, SDL's audio, Mesa's compiled code), whose stacks its unwinder cannot follow out
# of them: left out, as the game's own leaks are the unit tests' to find (build-san).
export ASAN_OPTIONS="detect_leaks=0 log_path=$reports/report ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 log_path=$reports/report ${UBSAN_OPTIONS:-}"
sound=$work/pulse
cleanup_more() { stop_sound_server; }
# A session that fails shows the reports made so far too (a sanitizer that reported ends the
# program's own end with status 66, say).
show_more() {
  [ -f "$sound/log.txt" ] && sed 's/^/  sound server: /' "$sound/log.txt"
  [ -n "${summed:-}" ] || sum_reports || true
}
start_display

# classify FILE: a line for each report in the file, "ours" or "theirs", a tab, and what it
# is.  A report is the game's own when one of its stacks (an access, a lock taken, an error's
# place; not where a thread, a lock or a block was made, nor where a block was freed) has a
# file of src/ as its first frame past the sanitizer's own (its interceptors, in the program)
# and the C++ library's headers (under /usr/); it is the libraries' when each such frame is
# a library's.
classify() {
  python3 - "$1" "$(basename "$game")" <<'PY'
import re, sys
path, program = sys.argv[1], sys.argv[2]
frame = re.compile(r"^\s+#\d+ ")
module = re.compile(r"\(([^() ]+)\+0x[0-9a-f]+\)")
kind = re.compile(r"(WARNING|ERROR): \w+Sanitizer: [^(]*|runtime error: .*")
reports, current = [], None
for line in open(path, errors="replace"):
    k = kind.search(line)
    if k:
        current = {"what": k.group(0).strip(), "ours": False, "counted": False, "decided": False}
        reports.append(current)
    if current is None or current["ours"]:
        continue
    if frame.match(line):
        if not current["counted"] or current["decided"] or " /usr/" in line:
            continue  # not counted, decided already, or the C++ library's headers inlined
        m = module.search(line)
        if "/src/" in line:
            current["ours"] = True
        elif not (m and m.group(1).rsplit("/", 1)[-1] == program):  # past the sanitizer's interceptor
            current["decided"] = True  # a library's frame first
    elif line.strip():
        current["counted"] = not re.search(r"created (by|at)|Location is|allocated by|freed by", line)
        current["decided"] = False
for r in reports:
    print(("ours" if r["ours"] else "theirs") + "\t" + r["what"])
PY
}
# sum_reports: each report named, those of the game's own code in full; false when there is one.
sum_reports() {
  local ours=0 theirs=0 r whose what
  summed=1
  for r in "$reports"/report.*; do
    [ -f "$r" ] || continue
    while IFS=$'\t' read -r whose what; do
      if [ "$whose" = ours ]; then
        ours=$(( ours + 1 ))
        echo "a report in the game's own code ($what), in $r:" >&2
        sed 's/^/  /' "$r" >&2
      else
        theirs=$(( theirs + 1 ))
        echo "a report inside the libraries alone ($what), in $r"
      fi
    done < <(classify "$r")
  done
  echo "sanitizer reports: $ours in the game's own code, $theirs inside the libraries alone"
  [ "$ours" -eq 0 ]
}

# play_and_end WHAT: a session from the name entry into play, ended there by a SIGTERM.
play_and_end() {
  type_name
  to_menu
  to_story
  to_play
  local sent
  sent=$(now_ms)
  kill -TERM "$game_pid"
  await_end "$1" "$sent"
  expect_status "$1" 143 "death by SIGTERM"
  expect_saved "$1" Qu
  echo "$1: played and ended by SIGTERM in $(( ended - sent )) ms"
}

game_audio_driver=dummy
session
play_and_end "the dummy audio driver"

# A session on a fresh sound server, waited for until the game's stream plays there (a game
# that fell back to silence would prove nothing).
session_on_server() {
  new_session
  start_sound_server || fail "the sound server did not start"
  start_game
  until sound_ctl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$game_pid\""; do
    in_time || fail "the game plays no stream on the private sound server"
    alive "its stream on the sound server"
    sleep 0.05
  done
}
game_audio_driver=pulseaudio
session_on_server
play_and_end "a real PulseAudio server"
stop_sound_server
# And left through the main menu's exit dialog: the program's own end (status 0), where the
# sanitizers' checks at the exit run too.
session_on_server
type_name
to_menu
press Escape "the exit dialog" "$keys_area"
key y
await_end "Quit from the main menu on PulseAudio" "$(now_ms)"
expect_status "Quit from the main menu on PulseAudio" 0
expect_saved "Quit from the main menu on PulseAudio" Qu
echo "Quit from the main menu on PulseAudio: ended with status 0"
stop_sound_server

sum_reports || fail "the sanitizer reported in the game's own code"

# A private PulseAudio server with a null sink, for the scripts that play the game's sound
# through a real server they can stop or kill; sourced, not run.  The script sets `sound` (a
# folder of its own, made afresh for each server) before it calls these.
#
#   start_sound_server    starts a fresh server, waits until it answers (true) or has ended or
#                         QUILLFEN_PULSE_TIMEOUT seconds (default 60) have passed (false), and
#                         exports PULSE_SERVER, which is all the game needs to find it; sets
#                         sound_pid to the server itself, so that signals sent to it reach it
#   stop_sound_server     lets a stopped server go, kills it and waits until it is gone
#   sound_ctl ARGS...     pactl on that server
#
# The server and its clients keep everything of theirs (cookie, runtime files) in $sound;
# its log goes to $sound/log.txt.
sound_pid=
sound_env=()

sound_ctl() { env "${sound_env[@]}" pactl -s "$PULSE_SERVER" "$@"; }

start_sound_server() {
  local deadline=$(( SECONDS + ${QUILLFEN_PULSE_TIMEOUT:-60} ))
  sound_env=(-u DISPLAY -u DBUS_SESSION_BUS_ADDRESS HOME="$sound/home" XDG_RUNTIME_DIR="$sound/run"
    PULSE_RUNTIME_PATH="$sound/run")
  rm -rf "$sound"
  mkdir -p "$sound/home" "$sound/run"
  chmod 700 "$sound/run"
  printf '%s\n' "load-module module-null-sink" \
    "load-module module-native-protocol-unix socket=$sound/native auth-anonymous=1" >"$sound/server.pa"
  # A plain command (env execs it), so that $! is the server itself.
  env "${sound_env[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --system=no \
    --high-priority=no --realtime=no --use-pid-file=no --log-target=stderr -F "$sound/server.pa" \
    >"$sound/log.txt" 2>&1 &
  sound_pid=$!
  export PULSE_SERVER=unix:$sound/native
  until sound_ctl info >/dev/null 2>&1; do
    kill -0 "$sound_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  [ "$(cat "/proc/$sound_pid/comm")" = pulseaudio ]
}

stop_sound_server() {
  if [ -n "$sound_pid" ]; then
    kill -CONT "$sound_pid" 2>/dev/null || true
    kill -KILL "$sound_pid" 2>/dev/null || true
    { wait "$sound_pid" || true; } 2>/dev/null
    sound_pid=
  fi
}

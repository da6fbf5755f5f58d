#!/usr/bin/env bash
# Runs a command inside the headless environment the client needs: an X server
# (Xvfb, Mesa's software renderer), a PulseAudio null sink and a private D-Bus
# session. Whatever this script starts, it stops again on exit.
set -euo pipefail
pids=()
cleanup() { for p in "${pids[@]:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d /tmp/velmora-rt.XXXXXX)}"
chmod 700 "$XDG_RUNTIME_DIR"

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb=$!
      # Two scripts started together may pick the same number: the display
      # is ours only once its lock holds our server's process id. The other
      # server gives up at once, and its script tries the next number.
      ours=""
      for _ in $(seq 1 50); do
        if [ -e "/tmp/.X11-unix/X$n" ] && [ "$(tr -d ' \n' < "/tmp/.X$n-lock" 2>/dev/null)" = "$xvfb" ]; then
          ours=1
          break
        fi
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
      done
      if [ -n "$ours" ]; then
        pids+=("$xvfb")
        export DISPLAY=":$n"
        break
      fi
      kill "$xvfb" 2>/dev/null || true
    fi
  done
fi

if command -v pulseaudio >/dev/null 2>&1 && ! pactl info >/dev/null 2>&1; then
  pulseaudio --daemonize=no --exit-idle-time=-1 -n \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=nullsink" \
    --load=module-always-sink >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-daemon >/dev/null 2>&1; then
  # No service activation: a test that reaches for the real keyring must not
  # start a daemon that outlives this script and waits on an unlock prompt.
  bus_conf="$(mktemp)"
  cat >"$bus_conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  addr_file="$(mktemp)"
  dbus-daemon --config-file="$bus_conf" --nofork --print-address=3 3>"$addr_file" >/dev/null 2>&1 &
  pids+=("$!")
  for _ in $(seq 1 50); do [ -s "$addr_file" ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$addr_file")"
  rm -f "$addr_file" "$bus_conf"
fi

"$@"

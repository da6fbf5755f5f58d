#!/usr/bin/env bash
# Runs one test on an X server of its own. Tests run side by side, and on a
# shared X server every window that opens takes the input focus from the
# others' windows, so key presses of one test land nowhere. Without Xvfb the
# command runs on whatever display there is.
set -uo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then exec "$@"; fi
fd_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; rm -f "$fd_file"' EXIT
for _ in $(seq 1 100); do [ -s "$fd_file" ] && break; sleep 0.05; done
n="$(head -n1 "$fd_file" | tr -dc '0-9')"
if [ -z "$n" ]; then exec "$@"; fi
DISPLAY=":$n" "$@"

#!/usr/bin/env bash
# Builds everything into build/ and starts the game: the local game server in
# the background and the client in front. Until the client exists, runs a
# short headless demonstration of the rules engine instead.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
bin="$root/build/bin"

if [ -x "$bin/velmora_client" ]; then
  server_pid=""
  if [ -x "$bin/mahjong_server" ]; then
    data_dir="${XDG_DATA_HOME:-$HOME/.local/share}/velmora-server"
    mkdir -p "$data_dir"
    "$bin/mahjong_server" --listen 127.0.0.1:8787 --data "$data_dir" &
    server_pid=$!
    trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  fi
  "$bin/velmora_client" "$@"
  exit $?
fi

echo "The client is not built yet; showing the rules engine headless instead."
if [ -x "$bin/match_sim" ]; then
  "$bin/match_sim" --seed 2026 --rounds 8
elif [ -x "$bin/hand_eval" ]; then
  printf '%s\n' \
    '{"op":"evaluate","kinds":["1m","2m","3m","4p","5p","6p","7s","8s","9s","2m","3m","4m","5p","5p","5p","9m","9m"],"gold":"5m","opts":{"is_zimo":true}}' \
    '{"op":"evaluate","kinds":["1m","2m","3m","4p","5p","6p","7s","8s","9s","2m","3m","4m","5p","5p","5p","9m"],"gold":"5m"}' \
    | "$bin/hand_eval"
fi

#!/usr/bin/env bash
# Builds everything into build/ and runs every test. Starts what the tests need
# (an X server for rendering, a sound server, a D-Bus session) when absent.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash tools/setup.sh
jobs="$(nproc)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
exec bash tools/with_test_env.sh ctest --test-dir build --output-on-failure -j "$jobs" "$@"

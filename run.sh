#!/usr/bin/env bash
# Installs what is missing, builds an optimised program with the built-in
# show (the program with its data pack, the music and the "dat/" tree in
# build/release/run) and starts it there with the given mode tokens
# (./run.sh win). Without a mode token the set-up screen runs.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh run
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLV_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target lv_run
cd build/release/run
exec ./lumenvortex "$@"

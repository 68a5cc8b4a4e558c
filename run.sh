#!/usr/bin/env bash
# Installs what is missing, builds an optimised program and starts it with the
# given mode tokens (./run.sh win).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" --target lumenvortex
exec ./build/release/core/startup/lumenvortex "$@"

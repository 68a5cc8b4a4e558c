#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan and runs
# every test; then builds the tests labelled "concurrent" under
# ThreadSanitizer and runs them.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLV_WERROR=ON \
      -DLV_SANITIZE=address,undefined >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 300)

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_WERROR=ON \
      -DLV_TSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target lv_concurrent_tests
(cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest -j "$jobs" -L concurrent --output-on-failure --timeout 300)


#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan (every
# test and every benchmark program) and runs every test; then builds the
# tests labelled "concurrent" under ThreadSanitizer, runs them and plays a
# short soak of the show under it; the picture readers' tests also run once
# under valgrind's memcheck. Prints the wall time of each stage at the
# end, also when a stage fails.
set -euo pipefail
cd "$(dirname "$0")"

stage_lines=()
run_start=$SECONDS
report() {
  local line
  for line in "${stage_lines[@]}"; do
    echo "$line"
  done
  printf 'stage time %-16s %4d:%02d\n' "total" $(((SECONDS - run_start) / 60)) $(((SECONDS - run_start) % 60))
}
trap report EXIT
# stage NAME COMMAND...: runs the command and records its wall time.
stage() {
  local name=$1 start=$SECONDS rc=0
  shift
  "$@" || rc=$?
  local took=$((SECONDS - start))
  stage_lines+=("$(printf 'stage time %-16s %4d:%02d' "$name" $((took / 60)) $((took % 60)))")
  return $rc
}

# The benchmarks are compiled in the sanitizer tree so they never rot, so
# their yardsticks (OpenCV, pixman) are needed here too.
stage "package check" ./scripts/deps.sh run test bench

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen
export SDL_AUDIODRIVER=dummy
# The programs that render on Mesa's GL add intercept_tls_get_addr=0 to
# these (see lv_mesa_tests in cmake/lv.cmake); a test fails on its first run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

configure() {
  cmake -S . -B "build/$1" -G Ninja "${@:2}" >/dev/null
}
# ctest starts the tests it knows to be long first, so a run on few cores
# does not end on one of them. A tree without timings of its own starts
# from scripts/test_costs.txt (scripts/test_costs.sh refreshes it).
seed_costs() {
  local costs=build/$1/Testing/Temporary/CTestCostData.txt
  if [ ! -e "$costs" ]; then
    mkdir -p "${costs%/*}"
    cp scripts/test_costs.txt "$costs"
  fi
}
asan_tests() {
  seed_costs asan
  (cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 300)
}
tsan_tests() {
  seed_costs tsan
  (cd build/tsan && TSAN_OPTIONS=halt_on_error=1:suppressions="$PWD/../../scripts/tsan.supp" \
    ctest -j "$jobs" -L concurrent --output-on-failure --timeout 300)
}
# The picture readers' tests once under valgrind's memcheck, in a plain
# tree of only what they need (a few seconds to configure, a minute to build
# on two cores): a decoder that hands over bytes it never wrote is invisible
# to the sanitizers, which do not follow uninitialised memory.
memcheck() {
  configure plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DLV_WERROR=ON "-DLV_ROOTS=plat;core;gfx;tools/mkpack;tests/gfx/files"
  cmake --build build/plain -j "$jobs" --target gfx_files_test
  (cd build/plain/tests/gfx/files &&
    valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite ./gfx_files_test)
}
# The show with the seeded stream of valid and broken commands (tools/soak),
# from the run folder of the sanitizer tree: every thread the show runs
# meets the commands under ThreadSanitizer. There a second of show time
# costs about as much wall time as the soak's start: five keep it short.
tsan_soak() {
  TSAN_OPTIONS=halt_on_error=1:suppressions=scripts/tsan.supp \
    build/tsan/tools/soak/lv_soak --seconds 5 --seed 1 --run-dir build/asan/run
}

# The layers run one way: no file includes, and no library links, a higher
# layer than its own (scripts/layers.py names the file and the include, or
# the library). The check reads the targets and links of the ASan tree as
# CMake configured them, asked for in its configure (--ask), which then
# costs no second configure.
stage "ASan configure" configure asan -DCMAKE_BUILD_TYPE=Debug -DLV_WERROR=ON -DLV_SANITIZE=address,undefined \
  $(python3 scripts/layers.py --ask build/asan)
stage "layer check" python3 scripts/layers.py --build build/asan
stage "ASan build" cmake --build build/asan -j "$jobs"
stage "ASan tests" asan_tests
stage "memcheck" memcheck

stage "TSan configure" configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_WERROR=ON -DLV_TSAN=ON
stage "TSan build" cmake --build build/tsan -j "$jobs" --target lv_concurrent_tests lv_soak
stage "TSan tests" tsan_tests
stage "TSan soak" tsan_soak

#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan (every
# test and every benchmark program) and runs every test; then builds the
# tests labelled "concurrent" under ThreadSanitizer and runs them. Prints
# the wall time of each stage at the end, also when a stage fails.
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
# The leak check does not follow __tls_get_addr: the software GL driver is
# unloaded between tests, and its stale dynamic-TLS entry (e.g. at 0x11d4)
# crashed the check's thread scan in a program running many GL tests. Our
# own thread_local data is static TLS and is still scanned.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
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
# LeakSanitizer's exit-time check stops every thread with a tracer of its
# own; now and then, with Mesa's threads about, that tracer itself crashes
# ("LeakSanitizer has encountered a fatal error") after the test passed.
# Such tests, and only they, run once more; any other failure stands.
lsan_crashed() {
  awk '/^[0-9]+\/[0-9]+ Test: /{name=$0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); crash=0}
       /LeakSanitizer has encountered a fatal error/{crash=1}
       /^Test Failed\./{if (crash) print name}' "$1"
}
# rerun_leak_crashes: runs once more the tests of the last ctest run that
# failed, when every one of them failed by the tracer's crash alone.
rerun_leak_crashes() {
  local tmp=build/asan/Testing/Temporary numbers=() line
  mapfile -t crashed < <(lsan_crashed "$tmp/LastTest.log")
  while IFS= read -r line; do
    local number=${line%%:*} name=${line#*:}
    printf '%s\n' "${crashed[@]}" | grep -qxF -- "$name" || return 1
    numbers+=("$number")
  done < "$tmp/LastTestsFailed.log"
  [ ${#numbers[@]} -gt 0 ] || return 1
  echo "re-running after a leak-check crash at exit: ${crashed[*]}"
  (cd build/asan && ctest --output-on-failure --timeout 300 -I "0,0,0,$(IFS=,; echo "${numbers[*]}")")
}
asan_tests() {
  seed_costs asan
  (cd build/asan && ctest -j "$jobs" --output-on-failure --timeout 300) && return 0
  # A program runs all its GL tests in one process, so the crash can come
  # back on a rerun; three reruns, each only of what crashed again.
  local attempt
  for attempt in 1 2 3; do
    rerun_leak_crashes && return 0
    [ -s build/asan/Testing/Temporary/LastTestsFailed.log ] || return 1
    lsan_crashed build/asan/Testing/Temporary/LastTest.log | grep -q . || return 1
  done
  return 1
}
tsan_tests() {
  seed_costs tsan
  (cd build/tsan && TSAN_OPTIONS=halt_on_error=1 ctest -j "$jobs" -L concurrent --output-on-failure --timeout 300)
}

# The layers run one way: no file includes, and no library links, a higher
# layer than its own (scripts/layers.py names the file and the include).
stage "layer check" python3 scripts/layers.py
stage "ASan configure" configure asan -DCMAKE_BUILD_TYPE=Debug -DLV_WERROR=ON -DLV_SANITIZE=address,undefined
stage "ASan build" cmake --build build/asan -j "$jobs"
stage "ASan tests" asan_tests

stage "TSan configure" configure tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLV_WERROR=ON -DLV_TSAN=ON
stage "TSan build" cmake --build build/tsan -j "$jobs" --target lv_concurrent_tests
stage "TSan tests" tsan_tests

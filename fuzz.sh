#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UBSan
# in build/fuzz and runs them: ./fuzz.sh [TARGET] [SECONDS]. Without a
# target every one runs, two at a time, for SECONDS (60) each. Each works
# on a copy of its seed corpus (fuzz/corpus/TARGET) in build/fuzz/corpus;
# a crash, a leak, an allocation above 512 MB or an input slower than 10 s
# is written to fuzz/crashes/ and the script exits non-zero. A mended
# crash's input belongs in fuzz/regressions/TARGET, which CI replays.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang
fi

only=${1:-}
seconds=${2:-60}
targets=()
for f in fuzz/*_fuzz.cpp; do
  name=$(basename "$f" _fuzz.cpp)
  if [ -z "$only" ] || [ "$only" = "$name" ]; then targets+=("$name"); fi
done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz target named '$only'" >&2; exit 2; }

cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DLV_SANITIZE=address,undefined -DLV_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p fuzz/crashes build/fuzz/logs
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_one() {
  name=$1
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/$name" ] && cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
  if (cd build/fuzz && exec "fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=512 -print_final_stats=1 -artifact_prefix="$OLDPWD/fuzz/crashes/$name-" \
        "$OLDPWD/$corpus") >"build/fuzz/logs/$name.log" 2>&1; then
    status=ok
  else
    status=FINDING
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/logs/$name.log" | grep -o '[0-9]*$' || echo 0)
  ft=$(grep -o 'ft: [0-9]*' "build/fuzz/logs/$name.log" | tail -1 | grep -o '[0-9]*' || echo 0)
  printf '%-16s %12s executions %8s features  %s\n' "$name" "$runs" "$ft" "$status"
  [ "$status" = ok ]
}
export -f run_one
export seconds
if printf '%s\n' "${targets[@]}" | xargs -P 2 -I{} bash -c 'run_one {}'; then
  echo "no findings"
else
  echo "findings: see fuzz/crashes/ and build/fuzz/logs/" >&2
  exit 1
fi

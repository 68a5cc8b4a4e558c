#!/usr/bin/env bash
# Writes scripts/test_costs.txt from a build tree's ctest timings (default
# build/asan): the tests that took at least MIN seconds (default 10), longest
# first, in ctest's cost file form. test.sh starts a tree without timings
# from that list, so ctest begins with the long tests and a run on two cores
# does not end on one of them. Refresh it after a run when slow tests come
# or go.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tree=${1:-$here/build/asan}
min=${2:-10}
costs=$tree/Testing/Temporary/CTestCostData.txt
[ -r "$costs" ] || { echo "no ctest timings in $tree" >&2; exit 1; }
# Only the tests the tree has now: the cost file keeps names that are gone.
names=$(mktemp)
trap 'rm -f "$names"' EXIT
(cd "$tree" && ctest -N 2>/dev/null) | sed -n 's/^ *Test *#[0-9]*: //p' > "$names"
awk -v min="$min" 'NR == FNR { known[$1] = 1; next }
  $0 == "---" { exit } NF == 3 && ($1 in known) && $3 >= min { printf "%s 1 %.1f\n", $1, $3 }' "$names" "$costs" |
  sort -k3,3nr -k1,1 > "$here/scripts/test_costs.txt"
wc -l < "$here/scripts/test_costs.txt"

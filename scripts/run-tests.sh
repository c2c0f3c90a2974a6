#!/usr/bin/env bash
# Runs every test of one build tree: scripts/run-tests.sh [DIR] (default build). The test program
# runs in as many shards as the machine has cores, side by side, so it starts a few times instead
# of once a test (ctest in DIR runs each test in a process of its own, much slower under the
# sanitizers). A shard that fails prints its log; the status is 1 when any test failed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shards=$(nproc)
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
pids=()
for ((i = 0; i < shards; i++)); do
  (cd "$dir/tests" && GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i timeout 1800 ./tarnu_tests --gtest_brief=1 \
    >"$logs/$i" 2>&1) &
  pids+=("$!")
done
status=0
for ((i = 0; i < shards; i++)); do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "---- shard $((i + 1)) of $shards failed:"
    cat "$logs/$i"
  fi
done
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$logs"/* | awk '{n += $1} END {print n + 0}')
skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?[.,].*/\1/p' "$logs"/* | awk '{n += $1} END {print n + 0}')
echo "$dir: $passed tests passed$([ "$skipped" = 0 ] || echo ", $skipped skipped") in $shards shards$([ $status = 0 ] || echo ', some failed')"
exit $status

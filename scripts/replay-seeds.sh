#!/usr/bin/env bash
# Replays every fuzz target's seed folder (which keeps every past finding) through the target's
# entry point: scripts/replay-seeds.sh [DIR] (default build-asan, a build with -DTARNU_REPLAY=ON,
# which the sanitizer build turns on). A finding that comes back crashes its replayer, and the
# script fails. Takes a few seconds a target.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-asan}"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
status=0
for replayer in "$dir"/fuzz/*_replay; do
  target=$(basename "$replayer" _replay)
  folders=("$PWD/fuzz/corpus/${target%_fuzz}")
  [ "$target" = check_fuzz ] && folders+=("$PWD/fuzz/corpus/script")  # check reads show scripts too
  if ! (cd "$dir/fuzz" && timeout 600 "./$(basename "$replayer")" "${folders[@]}"); then
    echo "replay-seeds: $target failed on a seed of ${folders[*]}"
    status=1
  fi
done
exit $status

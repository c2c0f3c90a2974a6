#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test twice: in the optimised build and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer. The fuzz targets are built with clang on
# the way, so that they are known to compile (running them is a separate, long job: see
# fuzz/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check-layers.sh
scripts/check-names.sh
scripts/check-type-words.sh
scripts/build.sh build -DTARNU_TESTS=ON -DTARNU_BENCH=ON  # play.sh may have turned them off here
scripts/run-tests.sh build
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTARNU_FUZZ=ON -DTARNU_TESTS=OFF -DTARNU_BENCH=OFF \
  -DTARNU_SHOW=OFF >/dev/null
ninja -C build-fuzz
scripts/build.sh build-asan -DTARNU_SANITIZE=ON -DTARNU_TESTS=ON -DTARNU_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
scripts/run-tests.sh build-asan
scripts/replay-seeds.sh build-asan

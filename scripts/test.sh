#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in the
# debug build and once under AddressSanitizer and UndefinedBehaviorSanitizer;
# then the fuzz targets, each a short run over its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
for preset in debug asan-ubsan; do
    echo "== $preset =="
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs"
done

# The fuzz targets (clang, libFuzzer): a target that no longer builds, or an
# input of its corpus that fails, fails the suite.
echo "== fuzz =="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
ctest --preset fuzz -j "$jobs"

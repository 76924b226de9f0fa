#!/usr/bin/env bash
# Installs what is missing, builds everything under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs the whole test suite with CTest. Prints how long
# the build and the tests took, so every run shows where the time goes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
started=$SECONDS
# Shared libraries and line-table debug information (-g1, enough for sanitizer stack traces)
# keep the build within CI's time on two cores (docs/architecture.md, "What the test build costs").
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKELMOR_SANITIZE=ON -DKELMOR_SHARED_LIBS=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1
cmake --build build-test
built=$SECONDS
echo "Build took $((built - started)) s"
jobs="$(nproc 2>/dev/null || echo 2)"
status=0
ctest --test-dir build-test --output-on-failure -j "$jobs" "$@" || status=$?
echo "Tests took $((SECONDS - built)) s (build $((built - started)) s)"
exit $status

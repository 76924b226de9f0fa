#!/usr/bin/env bash
# Installs what is missing, builds Kelmor and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELMOR_BUILD_TESTS=OFF -DKELMOR_BUILD_BENCH=OFF
cmake --build build --target kelmor
exec ./build/src/kelmor "$@"

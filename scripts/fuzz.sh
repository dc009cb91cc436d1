#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and its sanitizers into build-fuzz/
# and runs each for a bounded time: ./scripts/fuzz.sh [seconds per harness]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
./scripts/install-deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_FUZZ=ON -DOSTREL_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz --parallel
cd build-fuzz
ctest -L fuzz --output-on-failure

#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and its sanitizers into build-fuzz/
# and runs each for a bounded time, at most JOBS compiles and harnesses at
# once (the machine's cores by default):
#   ./scripts/fuzz.sh [-j JOBS] [seconds per harness]
set -euo pipefail
cd "$(dirname "$0")/.."
usage() { echo "usage: $0 [-j JOBS] [seconds per harness]" >&2; exit 2; }
jobs="$(nproc)"
while getopts j: option; do
  case "$option" in
    j) jobs="$OPTARG" ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || usage
seconds="${1:-60}"
./scripts/install-deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_FUZZ=ON -DOSTREL_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build build-fuzz --parallel "$jobs"
cd build-fuzz
ctest -L fuzz --output-on-failure --parallel "$jobs"

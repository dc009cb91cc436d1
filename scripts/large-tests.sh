#!/usr/bin/env bash
# Builds the tests of large archives into build-large/ and runs them one at
# a time: a ustar member over 4 GiB, a cpio member over 2 GiB, archives of
# 200,000 members and a tree with a file of 8 GiB written as pax. They need
# about 20 GiB free in the temporary directory ($TMPDIR, else /tmp); each
# test removes what it made.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp="${TMPDIR:-/tmp}"
need_gib=20
df -h "$tmp"
free_kib=$(df -Pk "$tmp" | awk 'NR == 2 { print $4 }')
if (( free_kib < need_gib * 1024 * 1024 )); then
  echo "large-tests: $tmp has less than $need_gib GiB free" >&2
  exit 1
fi
./scripts/install-deps.sh
cmake -S . -B build-large -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_LARGE_TESTS=ON \
  -DOSTREL_BENCH=OFF >/dev/null
cmake --build build-large --parallel --target ostrel_large_tests
cd build-large
ctest -L large --output-on-failure

#!/usr/bin/env bash
# Extracts a pax archive of directory members each inside the last, in
# chains 1,000 deep (paths of 2,000 bytes: GNU tar makes none past
# PATH_MAX), 10,000 directories by default, with Ostrel's Read in its
# offscreen window, beside GNU tar -xf and bsdtar -xf of the same archive,
# as whole processes in rounds of alternating order; every tree's list of
# paths is compared with the source's. Goal: under 2 x GNU tar.
#
#   bench/run_nested_dirs_bench.sh [DIRECTORIES] [ROUNDS] [DEPTH]
#                                  (default 10000, 5 and 1000)
set -euo pipefail
dirs="${1:-10000}"
rounds="${2:-5}"
depth="${3:-1000}"
source "$(dirname "$0")/common.sh"

python3 - "$work/tree" "$dirs" "$depth" <<'PY'
import os, sys
root, n, depth = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.mkdir(root)
for chain in range((n + depth - 1) // depth):
    fd = os.open(root, os.O_RDONLY | os.O_DIRECTORY)
    name = "c%d" % chain
    for level in range(min(depth, n - chain * depth)):
        os.mkdir(name, dir_fd=fd)
        inner = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
        os.close(fd)
        fd, name = inner, "d"
    os.close(fd)
PY
(cd "$work/tree" && tar --format=pax -cf ../bench.tar c*)
(cd "$work/tree" && find . | sort | md5sum) > "$work/paths"
echo "archive: $dirs directories in chains $depth deep, $(du -h "$work/bench.tar" | cut -f1)"
peers_named

pairs --title "extracting $dirs nested directories" --runs "$rounds" \
  --ostrel "$extract_driver $work/bench.tar {out}" \
  --peer "GNU tar=tar -xf $work/bench.tar -C {out}" \
  --peer "bsdtar=bsdtar -xf $work/bench.tar -C {out}" \
  --goal "GNU tar=2" \
  --check "cd {out} && find . | sort | md5sum | cmp - $work/paths"

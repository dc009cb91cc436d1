#!/usr/bin/env bash
# Extracts a ustar of many empty files in directories of 1,000 with Ostrel's
# Read in its offscreen window, beside GNU tar -xf and bsdtar -xf of the same
# archive, as whole processes in rounds of alternating order; every tree is
# compared with the source by diff -r. Goal: at most 0.9 x GNU tar.
#
#   bench/run_small_files_bench.sh [FILES] [ROUNDS]     (default 100000 and 5)
set -euo pipefail
files="${1:-100000}"
rounds="${2:-5}"
source "$(dirname "$0")/common.sh"

python3 - "$work/tree" "$files" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "d%03d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(d)
    open(os.path.join(d, "f%06d" % i), "wb").close()
PY
(cd "$work/tree" && tar --format=ustar -cf ../bench.tar .)
echo "archive: $files empty files, $(du -h "$work/bench.tar" | cut -f1)"
peers_named

pairs --title "extracting $files empty files" --runs "$rounds" \
  --ostrel "$extract_driver $work/bench.tar {out}" \
  --peer "GNU tar=tar -xf $work/bench.tar -C {out}" \
  --peer "bsdtar=bsdtar -xf $work/bench.tar -C {out}" \
  --goal "GNU tar=0.9" \
  --check "diff -r $work/tree {out}"

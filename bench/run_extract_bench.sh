#!/usr/bin/env bash
# Extracts a generated ustar of about 1 GiB (a few hundred files from 1 KiB
# to 100 MiB, and 20,000 small files; bench/make_tree.py) with Ostrel's
# Read in its offscreen window, with GNU tar -xf and with bsdtar -xf, each
# into an empty directory, as whole processes in rounds of alternating
# order; every program's tree is compared with the source by diff -r.
# Ostrel's driver also prints its peak memory.
#
#   bench/run_extract_bench.sh [ROUNDS]     (default 5)
set -euo pipefail
rounds="${1:-5}"
source "$(dirname "$0")/common.sh"

python3 "$root/bench/make_tree.py" "$work/tree"
(cd "$work/tree" && tar --format=ustar -cf ../bench.tar big small)
echo "archive: $(tar -tf "$work/bench.tar" | wc -l) members, $(du -h "$work/bench.tar" | cut -f1)"
peers_named
cat "$work/bench.tar" >/dev/null

pairs --title "extracting the 1 GiB ustar" --runs "$rounds" \
  --ostrel "$extract_driver $work/bench.tar {out}" \
  --peer "GNU tar=tar -xf $work/bench.tar -C {out}" \
  --peer "bsdtar=bsdtar -xf $work/bench.tar -C {out}" \
  --check "diff -r $work/tree {out}"

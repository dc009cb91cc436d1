#!/usr/bin/env bash
# Appends 10,000 files to a ustar of the generated tree of about 1 GiB
# (bench/make_tree.py): Ostrel opens the archive in its offscreen window and
# appends with its Write, beside GNU tar --format=ustar -rf and bsdtar
# --format=ustar -rf, as whole processes in rounds of alternating order;
# each starts from a fresh copy of the archive, made off the clock. Every
# archive is extracted again by GNU tar and compared with the sources by
# diff -r. Goal: at most 0.8 x GNU tar.
#
#   bench/run_append_bench.sh [FILES] [ROUNDS]     (default 10000 and 5)
set -euo pipefail
files="${1:-10000}"
rounds="${2:-5}"
source "$(dirname "$0")/common.sh"

python3 "$root/bench/make_tree.py" "$work/tree"
(cd "$work/tree" && tar --format=ustar -cf ../base.tar big small)
python3 - "$work/more/add" "$files" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "Dir%02d" % (i // 500))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "New%05d.txt" % i), "wb") as f:
        f.write(b"%d\n" % i * (1 + i % 300))
PY
echo "archive: $(tar -tf "$work/base.tar" | wc -l) members, $(du -h "$work/base.tar" | cut -f1); appending $files files"
peers_named
cat "$work/base.tar" >/dev/null

pairs --title "Append of $files files to the 1 GiB ustar" --runs "$rounds" \
  --prepare "cp $work/base.tar {out}/a.tar" \
  --ostrel "$write_driver $work/more {out}/a.tar ustar --append" \
  --peer "GNU tar=tar --format=ustar -rf {out}/a.tar -C $work/more ." \
  --peer "bsdtar=bsdtar --format=ustar -rf {out}/a.tar -C $work/more ." \
  --goal "GNU tar=0.8" \
  --check "mkdir {out}/x && tar -xf {out}/a.tar -C {out}/x && diff -r $work/more/add {out}/x/add && diff -r $work/tree {out}/x -x add"

#!/usr/bin/env bash
# Creates a ustar and an odc cpio archive from the generated tree of about
# 1 GiB (bench/make_tree.py) with Ostrel's Write in its offscreen window,
# beside GNU tar --format=ustar -cf and bsdtar --format=ustar -cf, and GNU
# cpio -o -H odc and bsdtar --format=odc, as whole processes in rounds of
# alternating order. Every archive written is extracted again by GNU tar or
# GNU cpio and compared with the tree by diff -r. Then a gzip and a zstd
# ustar archive, compressed as they are written, beside tar -czf and
# tar --zstd -cf. Goals: ustar at most 0.8 x GNU tar, cpio at most 0.5 x
# GNU cpio, the compressed forms at most 1.0 x GNU tar.
#
#   bench/run_write_bench.sh [ROUNDS]     (default 5)
#
# The tree and the archives lie in $TMPDIR (or /tmp); on a disk the times
# include waiting for the kernel to write back, on a tmpfs (TMPDIR=/dev/shm)
# they are the copying alone.
set -euo pipefail
rounds="${1:-5}"
source "$(dirname "$0")/common.sh"

python3 "$root/bench/make_tree.py" "$work/tree"
tree="$work/tree"
echo "tree: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"
peers_named; cpio --version | head -1
cat $(find "$tree" -type f) >/dev/null

pairs --title "Create ustar from the tree" --runs "$rounds" \
  --ostrel "$write_driver $tree {out}/a.tar ustar" \
  --peer "GNU tar=tar --format=ustar -cf {out}/a.tar -C $tree ." \
  --peer "bsdtar=bsdtar --format=ustar -cf {out}/a.tar -C $tree ." \
  --goal "GNU tar=0.8" \
  --check "mkdir {out}/x && tar -xf {out}/a.tar -C {out}/x && diff -r $tree {out}/x"
pairs --title "Create odc cpio from the tree" --runs "$rounds" \
  --ostrel "$write_driver $tree {out}/a.cpio cpio" \
  --peer "GNU cpio=cd $tree && find . | cpio --quiet -o -H odc > {out}/a.cpio" \
  --peer "bsdtar=bsdtar --format=odc -cf {out}/a.cpio -C $tree ." \
  --goal "GNU cpio=0.5" \
  --check "mkdir {out}/x && cd {out}/x && cpio --quiet -id < ../a.cpio && diff -r $tree {out}/x"
pairs --title "Create ustar, gzip, from the tree" --runs "$rounds" \
  --ostrel "$write_driver $tree {out}/a.tar.gz ustar" \
  --peer "GNU tar=tar --format=ustar -czf {out}/a.tar.gz -C $tree ." \
  --goal "GNU tar=1.0" \
  --check "mkdir {out}/x && tar -xzf {out}/a.tar.gz -C {out}/x && diff -r $tree {out}/x"
pairs --title "Create ustar, zstd, from the tree" --runs "$rounds" \
  --ostrel "$write_driver $tree {out}/a.tar.zst ustar" \
  --peer "GNU tar=tar --format=ustar --zstd -cf {out}/a.tar.zst -C $tree ." \
  --goal "GNU tar=1.0" \
  --check "mkdir {out}/x && tar --zstd -xf {out}/a.tar.zst -C {out}/x && diff -r $tree {out}/x"

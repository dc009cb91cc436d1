#!/usr/bin/env bash
# Creates a .tar.gz, .tar.zst, .tar.xz and .tar.bz2 from the generated tree
# of text-like data (bench/make_tree.py --text) with Ostrel's Write in its
# offscreen window, beside GNU tar with the parallel tools (tar -I pigz,
# -I 'zstd -T0', -I 'xz -T0', -I pbzip2), as whole processes in rounds of
# alternating order. Every archive written is extracted again by GNU tar and
# compared with the tree by diff -r. Then one more Create of each, alone,
# for Ostrel's peak memory. Goals: at most 0.8 x each peer, peak memory at
# most 200 MiB.
#
#   bench/run_compressed_create_bench.sh [ROUNDS] [DIR...]
#
# ROUNDS defaults to 5; the DIRs, folders of the tree, default to all of it
# (about 1 GiB: big and small); "small big/Part004" takes some 90 MiB.
# Compression uses every core the process may run on: run it under
# taskset -c 0,1 for a machine of two.
set -euo pipefail
rounds="${1:-5}"
shift || true
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(big small)
source "$(dirname "$0")/common.sh"

text_tree "${parts[@]}"
tree="$work/tree"
echo "tree: ${parts[*]}: $(find "$tree" -type f | wc -l) files, $(du -sh "$tree" | cut -f1)"
echo "cores: $(nproc)"
peers_named
echo "peers: $(pigz --version 2>&1), $(zstd --version), $(xz --version | head -1), pbzip2 $(pbzip2 --version 2>&1 | head -1 | grep -o 'v[0-9.]*')"
cat $(find "$tree" -type f) >/dev/null

# Each compression: the archive's extension and the peer's -I program.
for kind in "gz pigz" "zst zstd -T0" "xz xz -T0" "bz2 pbzip2"; do
  ext="${kind%% *}"
  tool="${kind#* }"
  peer="tar -I ${tool%% *}"
  pairs --title "Create ustar, .$ext, from the tree" --runs "$rounds" \
    --ostrel "$write_driver $tree {out}/a.tar.$ext ustar" \
    --peer "$peer=tar --format=ustar -I '$tool' -cf {out}/a.tar.$ext -C $tree ." \
    --goal "$peer=0.8" \
    --check "mkdir {out}/x && tar -xf {out}/a.tar.$ext -C {out}/x && diff -r $tree {out}/x"
done

for kind in "gz pigz" "zst zstd -T0" "xz xz -T0" "bz2 pbzip2"; do
  ext="${kind%% *}"
  mkdir "$work/memory"
  python3 - "$write_driver" "$tree" "$work/memory/a.tar.$ext" <<'EOF'
import resource, subprocess, sys
subprocess.run([sys.argv[1], sys.argv[2], sys.argv[3], "ustar"], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print("Create .%s: Ostrel's peak memory %.0f MiB - goal <= 200 MiB %s"
      % (sys.argv[3].rsplit(".", 1)[1], peak, "met" if peak <= 200 else "NOT met"))
EOF
  tar --format=ustar -I "${kind#* }" -cf "$work/memory/peer.tar.$ext" -C "$tree" .
  ours=$(stat -c %s "$work/memory/a.tar.$ext")
  peer=$(stat -c %s "$work/memory/peer.tar.$ext")
  echo "  size: Ostrel $ours, tar -I '${kind#* }' $peer ($(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%+.2f %%", (a / b - 1) * 100 }'))"
  rm -rf "$work/memory"
done

#!/usr/bin/env bash
# The generated tree of about 1 GiB of text-like data (bench/make_tree.py
# --text) as a ustar archive in each compression: gzip -6, zstd -3, xz -6
# written by xz -T0 (in blocks, as threaded writers write it) and bzip2
# written by pbzip2 (a stream for each block). For each, as whole processes
# in rounds of alternating order:
#   - ostrel --extract-to, the file manager's action, beside GNU tar -xf
#     with the compression's own tool and with its fast or threaded one
#     (tar -I pigz, tar -I 'xz -T0', tar -I pbzip2), bsdtar -xf, and the
#     decoders alone writing to /dev/null (gzip -dc, pigz -dc, igzip -dc;
#     zstd -dc; xz -T0 -dc; pbzip2 -dc);
#   - the window's first open (the listing) beside tar -tvf and the
#     decoders alone;
#   - the window's open, then the Read of every member, beside tar -xf.
# Every tree extracted in every round is compared with the source by
# diff -r. Then, where it exists, bench/run_compressed_create_bench.sh
# (Create in each compression) with the same arguments.
#
#   bench/run_compressed_bench.sh [ROUNDS] [DIR...]
#
# ROUNDS defaults to 5; the DIRs, folders of the tree, default to all of it
# (about 1 GiB: big and small); "small big/Part004" takes some 90 MiB. The
# machine's cores are printed: the threaded decoders and the peers use
# them all (run it under taskset -c 0,1 for a machine of two).
set -euo pipefail
rounds="${1:-5}"
shift || true
parts=("$@")
[ ${#parts[@]} -eq 0 ] && parts=(big small)
source "$(dirname "$0")/common.sh"
ostrel="$root/build/ostrel"

python3 "$root/bench/make_tree.py" "$work/all" --text
# The tree holds the chosen folders alone, so that diff -r compares them.
for part in "${parts[@]}"; do
  mkdir -p "$work/tree/$(dirname "$part")"
  mv "$work/all/$part" "$work/tree/$part"
done
rm -rf "$work/all"
(cd "$work/tree" && tar --format=ustar -cf ../bench.tar "${parts[@]}")
members=$(tar -tf "$work/bench.tar" | wc -l)
gzip -6 -c "$work/bench.tar" > "$work/bench.tar.gz"
zstd -q -3 -c "$work/bench.tar" > "$work/bench.tar.zst"
xz -q -T0 -6 -c "$work/bench.tar" > "$work/bench.tar.xz"
pbzip2 -c "$work/bench.tar" > "$work/bench.tar.bz2"
echo "archive: $members members, $(du -h "$work/bench.tar" | cut -f1);" \
     "gzip $(du -h "$work/bench.tar.gz" | cut -f1), zstd $(du -h "$work/bench.tar.zst" | cut -f1)," \
     "xz $(du -h "$work/bench.tar.xz" | cut -f1), bzip2 $(du -h "$work/bench.tar.bz2" | cut -f1)"
last=$(tar -tf "$work/bench.tar" | tail -1)
rm "$work/bench.tar"
peers_named
echo "cores: $(nproc); $(pigz --version 2>&1), igzip $(igzip --version 2>&1 | head -1 | awk '{print $NF}')," \
     "zstd $(zstd --version | grep -o 'v[0-9.]*' | head -1), $(xz --version | head -1)," \
     "pbzip2 $(pbzip2 --version 2>&1 | head -1 | grep -o 'v[0-9.]*')"
cat "$work"/bench.tar.* >/dev/null

check="diff -r $work/tree {out}"
for kind in gzip zstd xz bzip2; do
  case $kind in
    gzip)  archive="$work/bench.tar.gz"; flag=-z; fast="tar -I pigz"; fastflag="-I pigz"
           decoders=("gzip -dc" "pigz -dc" "igzip -dc"); goals=(--goal "tar -I pigz=0.5" --goal "bsdtar=0.5") ;;
    zstd)  archive="$work/bench.tar.zst"; flag=--zstd; fast=""; fastflag=""
           decoders=("zstd -dc"); goals=(--goal "GNU tar=0.8") ;;
    xz)    archive="$work/bench.tar.xz"; flag=-J; fast="tar -I xz -T0"; fastflag="-I 'xz -T0'"
           decoders=("xz -T0 -dc"); goals=(--goal "tar -I xz -T0=0.5") ;;
    bzip2) archive="$work/bench.tar.bz2"; flag=-j; fast="tar -I pbzip2"; fastflag="-I pbzip2"
           decoders=("pbzip2 -dc"); goals=() ;;
  esac
  tar_peers=(--peer "GNU tar=tar $flag -xf $archive -C {out}")
  [ -n "$fast" ] && tar_peers+=(--peer "$fast=tar $fastflag -xf $archive -C {out}")
  decoder_peers=()
  for d in "${decoders[@]}"; do decoder_peers+=(--peer "$d=$d $archive"); done

  pairs --title "$kind: ostrel --extract-to" --runs "$rounds" \
    --ostrel "$ostrel --extract-to {out} $archive" \
    "${tar_peers[@]}" --peer "bsdtar=bsdtar -xf $archive -C {out}" "${decoder_peers[@]}" \
    "${goals[@]}" --check "$check"
  list_goals=()
  [ $kind = gzip ] && list_goals=(--goal "gzip -dc=0.1")
  pairs --title "$kind: first open (verbose listing) in the window" --runs "$rounds" \
    --ostrel "$list_driver $archive" \
    --peer "GNU tar=tar $flag -tvf $archive" --peer "bsdtar=bsdtar -tvf $archive" "${decoder_peers[@]}" \
    "${list_goals[@]}" --expect "lines=$members"
  pairs --title "$kind: open, then Read of every member, in the window" --runs "$rounds" \
    --ostrel "$extract_driver $archive {out}" \
    "${tar_peers[@]}" --peer "bsdtar=bsdtar -xf $archive -C {out}" \
    --check "$check"
done

# Ostrel's peak memory in one more --extract-to of each, alone: the
# threaded decoders keep to 64 MiB and 8 MiB a thread, xz's to 176 MiB at
# most; the goal for the whole process is 200 MiB.
for archive in "$work"/bench.tar.*; do
  rm -rf "$work/memory" && mkdir "$work/memory"
  python3 - "$ostrel" "$work/memory" "$archive" <<'EOF'
import resource, subprocess, sys
subprocess.run([sys.argv[1], "--extract-to", sys.argv[2], sys.argv[3]], check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024
print("--extract-to .%s: Ostrel's peak memory %.0f MiB - goal <= 200 MiB %s"
      % (sys.argv[3].rsplit(".", 1)[1], peak, "met" if peak <= 200 else "NOT met"))
EOF
done
rm -rf "$work/memory"

pairs --title "gzip: open, then Read of the last member, in the window" --runs "$rounds" \
  --ostrel "$extract_driver $work/bench.tar.gz {out} --last" \
  --peer "gzip -dc=gzip -dc $work/bench.tar.gz" --peer "igzip -dc=igzip -dc $work/bench.tar.gz" \
  --check-ostrel "cmp $work/tree/$last {out}/$last"

create="$root/bench/run_compressed_create_bench.sh"
if [ -x "$create" ]; then
  "$create" "$rounds" "${parts[@]}"
fi

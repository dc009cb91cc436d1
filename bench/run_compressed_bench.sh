#!/usr/bin/env bash
# A generated ustar of about 1 GiB of text-like data (bench/make_tree.py
# --text), compressed with gzip -6 and with zstd -3, listed and extracted by
# Ostrel in its offscreen window (the listing of the open, then the Read of
# every member) beside GNU tar (-tvf / -xf with -z or --zstd) and bsdtar, as
# whole processes in rounds of alternating order; every extracted tree is
# compared with the source by diff -r. The Read's own time after the open,
# timed inside Ostrel's process, is divided by the peers' whole processes as
# well (goal 0.8 x GNU tar). Last, the Read of the archive's last member
# after the open, beside gzip -dc of the whole file (goal 0.1).
#
#   bench/run_compressed_bench.sh [ROUNDS]     (default 5)
set -euo pipefail
rounds="${1:-5}"
source "$(dirname "$0")/common.sh"

python3 "$root/bench/make_tree.py" "$work/tree" --text
(cd "$work/tree" && tar --format=ustar -cf ../bench.tar big small)
members=$(tar -tf "$work/bench.tar" | wc -l)
gzip -6 -c "$work/bench.tar" > "$work/bench.tar.gz"
zstd -q -3 -c "$work/bench.tar" > "$work/bench.tar.zst"
echo "archive: $members members, $(du -h "$work/bench.tar" | cut -f1)," \
     "gzip $(du -h "$work/bench.tar.gz" | cut -f1), zstd $(du -h "$work/bench.tar.zst" | cut -f1)"
last=$(tar -tf "$work/bench.tar" | tail -1)
rm "$work/bench.tar"
peers_named
cat "$work"/bench.tar.* >/dev/null

for kind in gzip zstd; do
  archive="$work/bench.tar.$([ $kind = gzip ] && echo gz || echo zst)"
  flag=$([ $kind = gzip ] && echo -z || echo --zstd)
  pairs --title "$kind: verbose listing" --runs "$rounds" \
    --ostrel "$list_driver $archive" \
    --peer "GNU tar=tar $flag -tvf $archive" \
    --peer "bsdtar=bsdtar -tvf $archive" \
    --expect "lines=$members"
  pairs --title "$kind: open, then Read of every member" --runs "$rounds" \
    --ostrel "$extract_driver $archive {out}" \
    --peer "GNU tar=tar $flag -xf $archive -C {out}" \
    --peer "bsdtar=bsdtar -xf $archive -C {out}" \
    --inside read_seconds --inside-goal "GNU tar=0.8" \
    --check "diff -r $work/tree {out}"
done

pairs --title "gzip: open, then Read of the last member" --runs "$rounds" \
  --ostrel "$extract_driver $work/bench.tar.gz {out} --last" \
  --peer "gzip -dc=gzip -dc $work/bench.tar.gz" \
  --inside read_seconds --inside-goal "gzip -dc=0.1" \
  --check-ostrel "cmp $work/tree/$last {out}/$last"

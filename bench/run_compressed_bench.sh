#!/usr/bin/env bash
# Lists and extracts a generated ustar of about 1 GiB, compressed with gzip
# and with zstd, with Ostrel (the listing and the Read of its offscreen
# window) and with GNU tar (tar -tzvf and -xzf, tar --zstd -tvf and -xf),
# on the same files in the same run. Prints the best times of the runs and
# Ostrel's time over tar's: at most 1.0 is the goal.
#
#   bench/run_compressed_bench.sh [RUNS]     (default 3)
set -euo pipefail
runs="${1:-3}"
source "$(dirname "$0")/common.sh"
extract="$root/build/bench/ostrel_extract_bench"

# Text-like data that compresses as source trees and documents do.
python3 "$root/bench/make_tree.py" "$work/tree" --text
(cd "$work/tree" && tar --format=ustar -cf ../bench.tar big small)
rm -rf "$work/tree"
gzip -6 -c "$work/bench.tar" > "$work/bench.tar.gz"
zstd -q -3 -c "$work/bench.tar" > "$work/bench.tar.zst"
echo "archive: $(tar -tf "$work/bench.tar" | wc -l) members, $(du -h "$work/bench.tar" | cut -f1)," \
     "gzip $(du -h "$work/bench.tar.gz" | cut -f1), zstd $(du -h "$work/bench.tar.zst" | cut -f1)"
rm "$work/bench.tar"
cat "$work"/bench.tar.* >/dev/null  # into the page cache for all

calc() { awk "BEGIN { print $1 }"; }
lower() { calc "($1 < $2) ? $1 : $2"; }
seconds_of() {  # wall time of a command, in seconds
  local start; start=$(date +%s.%N)
  "$@" >/dev/null
  calc "$(date +%s.%N) - $start"
}

# The window's listing of the archive, in the driver's own process: its
# time from start to the listing shown.
ostrel_list() { seconds_of "$driver" "$1" 2>/dev/null; }
ostrel_read() {
  "$extract" "$1" "$2" 2>/dev/null | awk '/^read_seconds/ {print $2}'
}

for kind in gzip zstd; do
  archive="$work/bench.tar.$([ $kind = gzip ] && echo gz || echo zst)"
  flag=$([ $kind = gzip ] && echo -z || echo --zstd)
  tar_list=999; our_list=999; tar_x=999; our_x=999
  for run in $(seq "$runs"); do
    t=$(seconds_of tar "$flag" -tvf "$archive"); tar_list=$(lower "$t" "$tar_list")
    o=$(ostrel_list "$archive"); our_list=$(lower "$o" "$our_list")
    rm -rf "$work"/out-*; mkdir "$work/out-tar" "$work/out-read"
    sync; x=$(seconds_of tar "$flag" -xf "$archive" -C "$work/out-tar"); tar_x=$(lower "$x" "$tar_x")
    sync; r=$(ostrel_read "$archive" "$work/out-read"); our_x=$(lower "$r" "$our_x")
    echo "$kind run $run: tar list $t s, Ostrel list $o s; tar extract $x s, Ostrel Read $r s"
  done
  diff -r "$work/out-tar" "$work/out-read" >/dev/null && echo "$kind: Read wrote the same tree as tar"
  echo "$kind best: list $our_list s / $tar_list s = $(calc "$our_list / $tar_list")," \
       "extract $our_x s / $tar_x s = $(calc "$our_x / $tar_x")"
done

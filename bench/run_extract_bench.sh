#!/usr/bin/env bash
# Extracts a generated ustar of about 1 GiB (a few hundred files from 1 KiB
# to 100 MiB, and 20,000 small files) with GNU tar and with Ostrel's Read in
# its offscreen window, each into an empty directory, in turns. Prints the
# best times, their ratio, and Ostrel's peak memory beside that of the Read
# of one small file.
#
#   bench/run_extract_bench.sh [RUNS]     (default 3)
set -euo pipefail
runs="${1:-3}"
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" >/dev/null
bench="$root/build/bench/ostrel_extract_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/make_tree.py" "$work/tree"
(cd "$work/tree" && tar --format=ustar -cf ../bench.tar big small)
rm -rf "$work/tree"
mkdir "$work/small" && echo tiny > "$work/small/a" && tar -C "$work/small" -cf "$work/small.tar" a
echo "archive: $(tar -tf "$work/bench.tar" | wc -l) members, $(du -h "$work/bench.tar" | cut -f1)"
cat "$work/bench.tar" >/dev/null  # into the page cache for all

# Best of the runs, in turns so that each meets the same page cache and
# writeback; every extraction starts from an empty directory and a sync.
calc() { awk "BEGIN { print $1 }"; }
best() { calc "($1 < $2) ? $1 : $2"; }
best_tar=999; best_read=999
for run in $(seq "$runs"); do
  rm -rf "$work"/out-*; mkdir "$work/out-tar" "$work/out-read"
  sync; start=$(date +%s.%N)
  tar -xf "$work/bench.tar" -C "$work/out-tar"
  t=$(calc "$(date +%s.%N) - $start")
  sync; r=$("$bench" "$work/bench.tar" "$work/out-read" 2>/dev/null | awk '/^read_seconds/ {print $2}')
  echo "run $run: tar -xf $t s, Read $r s"
  best_tar=$(best "$t" "$best_tar"); best_read=$(best "$r" "$best_read")
done
diff -r "$work/out-tar" "$work/out-read" >/dev/null && echo "Read wrote the same tree as tar"
echo "best: tar -xf $best_tar s, Read $best_read s, ratio $(calc "$best_read / $best_tar")"
rm -rf "$work"/out-*; mkdir "$work/out" "$work/out-small"
"$bench" "$work/bench.tar" "$work/out" 2>/dev/null | sed -n 's/^list_seconds /listing before the Read: /p; s/^peak_mb_after_listing /peak memory after the listing, MiB: /p; s/^peak_mb /peak memory after the Read, MiB: /p'
"$bench" "$work/small.tar" "$work/out-small" 2>/dev/null | sed -n 's/^peak_mb /peak memory, Read of one small file, MiB: /p'

#!/usr/bin/env bash
# Lists a ustar archive of many members of varied sizes and times (written
# by bench/make_headers.py) with Ostrel's verbose listing in its window on
# the offscreen platform, beside GNU tar -tvf, bsdtar -tvf and a cat of the
# archive, all as whole processes in rounds of alternating order. Every run
# of Ostrel must list every member. Goals: at most 4 x cat, 0.3 x tar -tvf.
#
#   bench/run_list_bench.sh [MEMBERS] [ROUNDS]     (default 1000000 and 5)
set -euo pipefail
members="${1:-1000000}"
rounds="${2:-5}"
source "$(dirname "$0")/common.sh"

python3 "$root/bench/make_headers.py" "$work/bench.tar" "$members"
echo "archive: $members members of varied sizes and times, $(du -h --apparent-size "$work/bench.tar" | cut -f1)"
peers_named
cat "$work/bench.tar" >/dev/null

pairs --title "verbose listing of $members members" --runs "$rounds" \
  --ostrel "$list_driver $work/bench.tar" \
  --peer "GNU tar=tar -tvf $work/bench.tar" \
  --peer "bsdtar=bsdtar -tvf $work/bench.tar" \
  --peer "cat=cat $work/bench.tar" \
  --goal "GNU tar=0.3" --goal "cat=4" \
  --expect "lines=$members"

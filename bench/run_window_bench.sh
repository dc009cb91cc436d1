#!/usr/bin/env bash
# Opens a ustar archive of many members of varied sizes and times in the
# real application on the offscreen platform, as when it is named on the
# command line, beside GNU tar -tvf and bsdtar -tvf, in rounds of
# alternating order. Prints the ratios, and the medians of the window's own
# figures: time until listed, CPU, memory the listing holds (goal: at most
# 40 bytes a member), peak memory, one paint, and Copy All of the listing
# (goal: its peak at most 1.5 x the text).
#
#   bench/run_window_bench.sh [MEMBERS] [ROUNDS]     (default 1000000 and 5)
#   QT_QPA_PLATFORM=xcb xvfb-run bench/run_window_bench.sh    on an X display
set -euo pipefail
members="${1:-1000000}"
rounds="${2:-5}"
source "$(dirname "$0")/common.sh"

python3 "$root/bench/make_headers.py" "$work/bench.tar" "$members"
echo "archive: $members members of varied sizes and times, $(du -h --apparent-size "$work/bench.tar" | cut -f1)"
peers_named
cat "$work/bench.tar" >/dev/null

pairs --title "the window's listing of $members members, then Copy All" --runs "$rounds" \
  --ostrel "$list_driver $work/bench.tar --copy-all" \
  --peer "GNU tar=tar -tvf $work/bench.tar" \
  --peer "bsdtar=bsdtar -tvf $work/bench.tar" \
  --expect "lines=$members"

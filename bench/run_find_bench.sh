#!/usr/bin/env bash
# Opens a ustar archive of many members in the real application on the
# offscreen platform and types texts into the find bar a key at a time,
# beside `tar -tvf | grep -ci` doing the same search, in rounds of
# alternating order. Prints the ratios and the medians of the window's
# figures: the time until the matches are selected and the longest the
# window went without answering (goal: at most 100 ms), and checks that the
# bar found as many lines as grep.
#
#   bench/run_find_bench.sh [MEMBERS] [ROUNDS]     (default 1000000 and 5)
set -euo pipefail
members="${1:-1000000}"
rounds="${2:-5}"
source "$(dirname "$0")/common.sh"

python3 "$root/bench/make_headers.py" "$work/bench.tar" "$members"
echo "archive: $members members, $(du -h --apparent-size "$work/bench.tar" | cut -f1)"
peers_named
cat "$work/bench.tar" >/dev/null

# A piece of the line that many members hold, one that few hold, and a
# wildcard on the name that picks every fourth member or so.
for text in "file_00001" "sub05/f" "*.png"; do
  case "$text" in
    *'*'*) want=$(tar -tf "$work/bench.tar" | grep -ci -- "${text#\*}\$") ;;
    *) want=$(tar -tvf "$work/bench.tar" | grep -ci -- "$text") ;;
  esac
  pairs --title "the window's listing of $members members, then find \"$text\"" --runs "$rounds" \
    --ostrel "$list_driver $work/bench.tar --find '$text'" \
    --peer "tar | grep=tar -tvf $work/bench.tar | grep -ci -- '${text#\*}'" \
    --expect "lines=$members" --expect "find_matches=$want"
done

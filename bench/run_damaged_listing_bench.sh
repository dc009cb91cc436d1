#!/usr/bin/env bash
# The listing of archives of small tars inside a tar, every other header
# damaged (bench/make_damaged.py), at 250, 500 and 1,000 members (about
# 2.7, 5.4 and 10.8 MB), plain and in gzip -6: each damaged header sends the
# listing past the sound headers inside its member to where its size lands.
# Ostrel's verbose listing in its offscreen window beside GNU tar -tvf (which
# reads such an archive its own way and exits 2 on it) and beside gzip -dc,
# the decoding alone; every listing must show every member. The time should
# grow with the archive's size, as the plain archive's does.
#
#   bench/run_damaged_listing_bench.sh [ROUNDS]     (default 5)
set -euo pipefail
rounds="${1:-5}"
source "$(dirname "$0")/common.sh"
peers_named

for members in 250 500 1000; do
  plain="$work/damaged$members.tar"
  python3 "$root/bench/make_damaged.py" "$plain" "$members"
  gzip -6 -c "$plain" > "$plain.gz"
  echo "archive: $members members, $(du -h "$plain" | cut -f1), gzip $(du -h "$plain.gz" | cut -f1)"
  pairs --title "$members members, plain: verbose listing" --runs "$rounds" \
    --ostrel "$list_driver $plain" \
    --peer "GNU tar=tar -tvf $plain || true" \
    --expect "lines=$members"
  pairs --title "$members members, gzip: verbose listing" --runs "$rounds" \
    --ostrel "$list_driver $plain.gz" \
    --peer "GNU tar=tar -tzvf $plain.gz || true" \
    --peer "gzip -dc=gzip -dc $plain.gz" \
    --expect "lines=$members"
done

#!/usr/bin/env bash
# Lists a generated ustar archive of many members with Ostrel's listing, in
# the window on the offscreen platform, and with GNU tar; prints both times
# and the memory the listing holds.
#
#   bench/run_list_bench.sh [MEMBERS]     (default 100000)
set -euo pipefail
members="${1:-100000}"
source "$(dirname "$0")/common.sh"

# Members of a few hundred bytes in nested directories, names of mixed case.
python3 - "$work/tree" "$members" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "Dir%03d" % (i // 1000), "Sub%02d" % (i // 100 % 10))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "File_%06d.TXT" % i), "wb") as f:
        f.write(b"x" * (i % 700))
PY
(cd "$work/tree" && find . -type f | sort > ../names && tar --format=ustar --no-recursion -cf ../bench.tar -T ../names)
echo "archive: $members members, $(du -h "$work/bench.tar" | cut -f1)"

echo "GNU tar -tvf:      $(best tar -tvf "$work/bench.tar") s"
echo "ostrel verbose:    $(best "$driver" "$work/bench.tar") s (whole process)"
echo "verbose: $(best_driver "$work/bench.tar")"
echo "short:   $(best_driver "$work/bench.tar" --short)"

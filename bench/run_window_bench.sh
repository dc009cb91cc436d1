#!/usr/bin/env bash
# Opens a ustar archive of many zero-size members in the real application on
# the offscreen platform, as when it is named on the command line, and lists
# the same archive with GNU tar -tvf in the same run. Prints both times, the
# time until the window's listing is complete, its CPU time, peak memory and
# the time of one paint of the rows in view.
#
#   bench/run_window_bench.sh [MEMBERS]     (default 1000000)
#   QT_QPA_PLATFORM=xcb xvfb-run bench/run_window_bench.sh    on an X display
set -euo pipefail
members="${1:-1000000}"
source "$(dirname "$0")/common.sh"

# Headers written directly: a million files would take long to make on disk.
python3 - "$work/bench.tar" "$members" <<'PY'
import sys
def header(name, mtime):
    h = bytearray(512)
    def put(offset, text):
        h[offset:offset + len(text)] = text.encode()
    put(0, name)
    put(100, "0000644\0"); put(108, "0000000\0"); put(116, "0000000\0")
    put(124, "00000000000\0"); put(136, "%011o\0" % mtime)
    put(148, " " * 8); put(156, "0")
    put(257, "ustar\0" + "00"); put(265, "root"); put(297, "root")
    put(148, "%06o\0 " % sum(h))
    return bytes(h)
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    for i in range(n):
        f.write(header("Dir%03d/Sub%02d/File_%07d.TXT" % (i // 10000, i // 100 % 100, i),
                       1700000000 + i // 1000))
    f.write(bytes(1024))
PY
echo "archive: $members zero-size members, $(du -h "$work/bench.tar" | cut -f1)"

tar_seconds="$(best tar -tvf "$work/bench.tar")"
read -r -a figures <<<"$(best_driver "$work/bench.tar")"
echo "GNU tar -tvf:            $tar_seconds s"
echo "ostrel until listed:     ${figures[3]} s (CPU ${figures[5]} s)"
echo "ostrel peak memory:      ${figures[9]} MiB"
echo "ostrel one paint:        ${figures[11]} ms"
python3 -c "print('ostrel / tar:            %.2f' % (${figures[3]} / $tar_seconds))"

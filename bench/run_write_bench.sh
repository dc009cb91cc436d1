#!/usr/bin/env bash
# Creates a ustar and a cpio archive from a generated tree with Ostrel's
# Write command, beside GNU tar (tar -cf) and GNU cpio (find . | cpio -o
# -H odc) on the same tree in the same run, and prints the times and the
# ratios. Goals: ustar no slower than GNU tar (ratio at most 1.0), cpio at
# least twice as fast as GNU cpio (ratio at most 0.5).
#
#   bench/run_write_bench.sh [FILES] [MEBIBYTES]     (default 10000 and 1024)
#
# The tree and the archives lie in $TMPDIR (or /tmp); on a disk the times
# include waiting for the kernel to write back, on a tmpfs (TMPDIR=/dev/shm)
# they are the copying alone.
set -euo pipefail
files="${1:-10000}"
mebibytes="${2:-1024}"
source "$(dirname "$0")/common.sh"

# Files of varied sizes that add up to the total, in nested directories.
python3 - "$work/tree" "$files" "$mebibytes" <<'PY'
import os, random, sys
root, n, total = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) << 20
rng = random.Random(1)
weights = [rng.random() for _ in range(n)]
scale = total / sum(weights)
block = os.urandom(1 << 20)
for i, w in enumerate(weights):
    d = os.path.join(root, "Dir%02d" % (i // 500), "Sub%02d" % (i // 50 % 10))
    os.makedirs(d, exist_ok=True)
    size = int(w * scale)
    with open(os.path.join(d, "File_%05d.dat" % i), "wb") as f:
        while size > 0:
            f.write(block[: min(size, len(block))])
            size -= len(block)
PY
echo "tree: $files files, $(du -sh "$work/tree" | cut -f1)"
sync

# Best wall time of five runs of a shell command in the work directory, in
# seconds; the archives of the run before go first, and what they left for
# the disk to take is written out before the clock starts.
best_writing() {
  python3 - "$work" "$1" <<'PY'
import subprocess, sys, time
work, command = sys.argv[1], sys.argv[2]
times = []
for _ in range(5):
    subprocess.run("rm -f out.*; sync", shell=True, cwd=work, check=True)
    start = time.perf_counter()
    subprocess.run(command, shell=True, cwd=work, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    times.append(time.perf_counter() - start)
print("%.3f" % min(times))
PY
}

bench="$root/build/bench/ostrel_write_bench"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"
tar_s=$(best_writing "cd tree && tar -cf ../out.tar .")
ostrel_ustar_s=$(best_writing "$bench tree out.ustar ustar")
cpio_s=$(best_writing "cd tree && find . | cpio --quiet -o -H odc > ../out.cpio")
ostrel_cpio_s=$(best_writing "$bench tree out.ocpio cpio")

echo "GNU tar -cf:            $tar_s s"
echo "ostrel ustar:           $ostrel_ustar_s s (whole process)"
echo "GNU cpio -o -H odc:     $cpio_s s"
echo "ostrel cpio:            $ostrel_cpio_s s (whole process)"
python3 -c "
import sys
t, ou, c, oc = map(float, sys.argv[1:])
print('ratio ustar / GNU tar:  %.2f (goal <= 1.0)' % (ou / t))
print('ratio cpio / GNU cpio:  %.2f (goal <= 0.5)' % (oc / c))
" "$tar_s" "$ostrel_ustar_s" "$cpio_s" "$ostrel_cpio_s"

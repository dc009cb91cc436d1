# Shared by the benchmark scripts: builds Ostrel, gives a work directory
# that goes at the end, and times commands.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
driver="$root/build/bench/ostrel_list_bench"
"$root/scripts/build.sh" >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

best() {  # best wall time of three runs of a command, in seconds
  python3 - "$@" <<'PY'
import subprocess, sys, time
times = []
for _ in range(3):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
    times.append(time.perf_counter() - start)
print("%.3f" % min(times))
PY
}

# The driver's figures of its best run of three, by time until listed.
best_driver() {
  for _ in 1 2 3; do "$driver" "$@" 2>/dev/null | tr '\n' ' '; echo; done |
    sort -t' ' -k4 -g | head -1
}

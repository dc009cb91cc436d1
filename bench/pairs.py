#!/usr/bin/env python3
"""Times Ostrel and its peers as whole processes, in rounds.

Each round runs every program once; Ostrel goes first in even rounds and
last in odd ones, so that each pair meets the page cache, writeback and the
machine's other load in both orders. Every command gets a fresh empty
directory {out} of its own; the preparation runs before each command, off
the clock. For each peer the ratio Ostrel / peer is taken within each round,
and the median ratio and its spread over the rounds are printed. After
every run, off the clock, the check runs on that program's output
(--check) or on Ostrel's alone (--check-ostrel); a failed check fails the
benchmark. A program whose command does not name {out} (a decoder writing to
standard output, which goes to /dev/null) has nothing to check. Only whole
processes are timed.

Ostrel's driver may print "key value" lines; their medians are printed too,
and --expect KEY=VALUE fails the benchmark for a run that printed another
value (the members listed, say).

  pairs.py --title TEXT --runs N --ostrel CMD --peer NAME=CMD [--peer ...]
           [--goal NAME=RATIO ...] [--prepare CMD] [--check CMD]
           [--check-ostrel CMD] [--expect KEY=VALUE ...] [--work DIR]

Commands are shell commands; {out} names the run's directory, {work} the
work directory.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def shell(command, keep_output=True, **names):
    # A peer's output (a listing, a decompressed file) goes to /dev/null as
    # on a terminal redirected there: taking it in would time this script.
    return subprocess.run(command.format(**names), shell=True, check=True,
                          stdout=subprocess.PIPE if keep_output else subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)


def remove(path):
    # shutil.rmtree recurses once a level and gives up on trees deeper
    # than Python's recursion limit; rm takes any depth.
    gone = subprocess.run(["rm", "-rf", "--", path], stderr=subprocess.PIPE, text=True)
    if gone.returncode != 0:
        sys.exit("cannot remove %s: %s" % (path, gone.stderr[-2000:]))


def timed(command, out, work, prepare, keep_output):
    remove(out)
    os.makedirs(out)
    if prepare:
        shell(prepare, out=out, work=work)
    subprocess.run("sync", shell=True, check=True)
    start = time.perf_counter()
    try:
        done = shell(command, keep_output, out=out, work=work)
    except subprocess.CalledProcessError as failed:
        sys.exit("%s failed (%d): %s" % (command, failed.returncode, failed.stderr[-2000:]))
    return time.perf_counter() - start, done.stdout or ""


def figures(stdout):
    found = {}
    for line in stdout.splitlines():
        parts = line.split()
        if len(parts) == 2:
            try:
                found[parts[0]] = float(parts[1])
            except ValueError:
                pass
    return found


def spread(values):
    values = sorted(values)
    if len(values) < 4:
        return "min %.2f, max %.2f" % (values[0], values[-1])
    q = statistics.quantiles(values, n=4)
    return "min %.2f, quartiles %.2f-%.2f, max %.2f" % (values[0], q[0], q[2], values[-1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--peer", action="append", default=[])
    parser.add_argument("--prepare")
    parser.add_argument("--check")
    parser.add_argument("--check-ostrel")
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("--goal", action="append", default=[])
    parser.add_argument("--work", default=os.environ.get("TMPDIR", "/tmp"))
    args = parser.parse_args()

    def ratios_of(texts):
        return {name: float(ratio) for name, ratio in (t.rsplit("=", 1) for t in texts)}
    goals = ratios_of(args.goal)
    expected = {key: float(value) for key, value in (e.split("=", 1) for e in args.expect)}
    programs = [("Ostrel", args.ostrel)] + [tuple(p.split("=", 1)) for p in args.peer]
    times = {name: [] for name, _ in programs}
    driver = []
    outs = {name: os.path.join(args.work, "out-" + name.replace(" ", "-")) for name, _ in programs}
    commands = dict(programs)

    # A program that writes to stdout (a decoder alone) leaves nothing to
    # check: its output goes to /dev/null.
    def check(name, run):
        for command, names in ((args.check, None), (args.check_ostrel, ["Ostrel"])):
            if not command or (names and name not in names) or "{out}" not in commands[name]:
                continue
            try:
                shell(command, out=outs[name], work=args.work)
            except subprocess.CalledProcessError as failed:
                sys.exit("  check FAILED for %s in round %d: %s%s" % (
                    name, run + 1, failed.stdout[-1000:], failed.stderr[-1000:]))

    for run in range(args.runs):
        order = programs if run % 2 == 0 else programs[::-1]
        for name, command in order:
            seconds, stdout = timed(command, outs[name], args.work, args.prepare, name == "Ostrel")
            times[name].append(seconds)
            if name == "Ostrel":
                driver.append(figures(stdout))
                for key, value in expected.items():
                    if driver[-1].get(key) != value:
                        sys.exit("  Ostrel printed %s %s, not %s" % (key, driver[-1].get(key), value))
            check(name, run)
        print("  round %d: %s" % (run + 1, ", ".join(
            "%s %.3f s" % (name, times[name][-1]) for name, _ in order)), flush=True)

    print("%s, %d rounds, whole processes:" % (args.title, args.runs))
    print("  " + "; ".join("%s median %.3f s" % (name, statistics.median(times[name]))
                           for name, _ in programs))
    def report(label, ostrel, peer, goals):
        ratios = [o / p for o, p in zip(ostrel, times[peer])]
        median = statistics.median(ratios)
        goal = ""
        if peer in goals:
            goal = " - goal <= %.2f %s" % (goals[peer], "met" if median <= goals[peer] else "NOT met")
        print("  %s / %s: median %.2f (%s)%s" % (label, peer, median, spread(ratios), goal))

    for name, _ in programs[1:]:
        report("Ostrel", times["Ostrel"], name, goals)
    for key in driver[0] if driver else []:
        values = [d[key] for d in driver if key in d]
        print("  Ostrel's driver, median %s: %.3f" % (key, statistics.median(values)))
    for command, names in ((args.check, [n for n, c in programs if "{out}" in c]),
                           (args.check_ostrel, ["Ostrel"])):
        if command:
            print("  checked after every round for %s: %s" % (
                ", ".join(names), command.format(out="<output>", work="<work>")))
    if expected:
        print("  every Ostrel run printed " + ", ".join("%s %g" % kv for kv in expected.items()))
    for out in outs.values():
        remove(out)


if __name__ == "__main__":
    main()

#!/usr/bin/env bash
# The command line's extraction, `ostrel --extract-to`, as a file manager
# runs it: one walk over the archive. Beside GNU tar and bsdtar, as whole
# processes in rounds of alternating order, every tree compared with the
# peer's by diff -r: a ustar of many empty members in folders of 1,000, and
# a .tar.gz of part of the generated tree (bench/make_tree.py --text). Then
# one more run of each program alone for its peak memory, which for Ostrel
# must not grow with the member count.
#
#   bench/run_command_line_bench.sh [MEMBERS] [ROUNDS] [DIR...]
#
# MEMBERS defaults to 200000, ROUNDS to 5, the DIRs of the tree to
# "small big/Part004" (some 90 MiB).
set -euo pipefail
members="${1:-200000}"
rounds="${2:-5}"
shift 2 || true
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(small big/Part004)
source "$(dirname "$0")/common.sh"
ostrel="env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM $root/build/ostrel --extract-to"
echo "cores: $(nproc)"
peers_named

python3 - "$work/many.tar" "$members" <<'PY'
import sys
def header(name, kind):
    h = bytearray(512)
    def put(at, text): h[at:at + len(text)] = text.encode()
    put(0, name); put(100, "0000644\0"); put(108, "0001750\0"); put(116, "0001750\0")
    put(124, "%011o\0" % 0); put(136, "%011o\0" % 1600000000); put(148, " " * 8); put(156, kind)
    put(257, "ustar\0" + "00")
    put(148, "%06o\0 " % sum(h))
    return bytes(h)
path, n = sys.argv[1], int(sys.argv[2])
with open(path, "wb") as f:
    for i in range(n):
        folder = "folder-of-a-thousand-members-%03d/" % (i // 1000)
        if i % 1000 == 0:
            f.write(header(folder, "5"))
        f.write(header(folder + "a-member-with-a-name-of-some-length-%07d" % i, "0"))
    f.write(b"\0" * 1024)
PY
mkdir "$work/many"
tar -xf "$work/many.tar" -C "$work/many"
echo "archive: $members empty members, $(du -h "$work/many.tar" | cut -f1)"
pairs --title "--extract-to of $members empty members" --runs "$rounds" \
  --ostrel "$ostrel {out} $work/many.tar" \
  --peer "GNU tar=tar -xf $work/many.tar -C {out}" \
  --peer "bsdtar=bsdtar -xf $work/many.tar -C {out}" \
  --check "diff -r $work/many {out}"
rm -rf "$work/many"

text_tree "${parts[@]}"
tree="$work/tree"
tar --format=ustar -czf "$work/tree.tar.gz" -C "$tree" .
echo "tree: ${parts[*]}: $(find "$tree" -type f | wc -l) files, .tar.gz $(du -h "$work/tree.tar.gz" | cut -f1)"
pairs --title "--extract-to of the tree's .tar.gz" --runs "$rounds" \
  --ostrel "$ostrel {out} $work/tree.tar.gz" \
  --peer "tar -xzf=tar -xzf $work/tree.tar.gz -C {out}" \
  --peer "tar -I pigz=tar -I pigz -xf $work/tree.tar.gz -C {out}" \
  --peer "bsdtar=bsdtar -xf $work/tree.tar.gz -C {out}" \
  --check "diff -r $tree {out}"

# Peak memory, one run of each program alone, as GNU time tells it.
for archive in many.tar tree.tar.gz; do
  for program in "Ostrel=$ostrel {out} $work/$archive" "GNU tar=tar -xf $work/$archive -C {out}" \
                 "bsdtar=bsdtar -xf $work/$archive -C {out}"; do
    mkdir "$work/memory"
    command="${program#*=}"
    /usr/bin/time -f %M -o "$work/peak" sh -c "${command//\{out\}/$work/memory}" >/dev/null 2>&1
    echo "${program%%=*} of $archive: peak memory $(( $(cat "$work/peak") / 1024 )) MiB"
    rm -rf "$work/memory"
  done
done

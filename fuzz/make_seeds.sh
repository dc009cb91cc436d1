#!/usr/bin/env bash
# Makes the seed archives of fuzz/corpus with GNU tar, GNU cpio and bsdtar
# from one tiny tree. Run it again only to change the seeds.
set -euo pipefail
out="$(cd "$(dirname "$0")" && pwd)/corpus"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p t/d
printf 'hello\n' > t/a.txt
printf 'x%.0s' $(seq 1 600) > t/d/b
ln -s a.txt t/link
export TZ=UTC
touch -d '2020-01-02 03:04:05' t/a.txt t/d/b t/d t
mkdir -p "$out"
tar -b 1 --format=ustar -cf "$out/gnu-ustar.tar" t
tar -b 1 --format=v7 -cf "$out/gnu-v7.tar" t
tar -b 1 --format=gnu -cf "$out/gnu-gnu.tar" t
tar -b 1 --format=pax -cf "$out/gnu-pax.tar" t
find t | cpio --quiet -o -H odc > "$out/gnu-odc.cpio"
find t | cpio --quiet -o -H newc > "$out/gnu-newc.cpio"
find t | cpio --quiet -o -H bin > "$out/gnu-bin.cpio"
bsdtar -b 1 --format=ustar -cf "$out/bsd-ustar.tar" t
bsdtar --format=cpio -cf "$out/bsd-odc.cpio" t
# Archives cut inside a header and inside the data.
head -c 700 "$out/gnu-ustar.tar" > "$out/cut-header.tar"
head -c 150 "$out/gnu-odc.cpio" > "$out/cut-name.cpio"

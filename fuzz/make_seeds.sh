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
# Today's forms: long names, pax records, sparse files, newc, and the
# compressed streams.
long="t/$(printf 'n%.0s' $(seq 1 120))"
printf 'long\n' > "$long"
truncate -s 70000 t/sparse
printf 'x' | dd of=t/sparse bs=1 seek=40000 conv=notrunc 2>/dev/null
touch -d '2020-01-02 03:04:05' "$long" t/sparse t
tar -b 1 --format=gnu -cf "$out/gnu-longname.tar" "$long"
tar -b 1 --format=pax -cf "$out/gnu-pax-longname.tar" "$long"
tar -b 1 --format=gnu -S -cf "$out/gnu-sparse.tar" t/sparse
tar -b 1 --format=pax -S -cf "$out/gnu-pax-sparse.tar" t/sparse
bsdtar -b 1 --format=pax -cf "$out/bsd-pax.tar" t/a.txt "$long"
bsdtar --format=newc -cf "$out/bsd-newc.cpio" t/a.txt t/d
find t/a.txt t/d | cpio --quiet -o -H crc > "$out/gnu-crc.cpio"
rm "$long" t/sparse
gzip -9 -n -c "$out/gnu-ustar.tar" > "$out/gnu-ustar.tar.gz"
# gzip of several members, and pigz's independent blocks, for the
# stretches decoded side by side.
{ gzip -1 -n -c "$out/gnu-pax.tar"; gzip -9 -n -c "$out/gnu-ustar.tar"; } > "$out/gnu-members.tar.gz"
pigz -n -i -b 32 -c "$out/gnu-pax-sparse.tar" > "$out/pigz-blocks.tar.gz"
# gzip-match-before-member.gz is no tool's: the gzip harness found it (a
# second member whose first match reaches before it), and it stays as found.
bzip2 -9 -c "$out/gnu-ustar.tar" > "$out/gnu-ustar.tar.bz2"
xz -c "$out/gnu-odc.cpio" > "$out/gnu-odc.cpio.xz"
zstd -q -c "$out/gnu-newc.cpio" > "$out/gnu-newc.cpio.zst"
# Archives cut inside a header and inside the data.
head -c 700 "$out/gnu-ustar.tar" > "$out/cut-header.tar"
head -c 150 "$out/gnu-odc.cpio" > "$out/cut-name.cpio"

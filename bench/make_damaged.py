#!/usr/bin/env python3
"""Writes a ustar archive of MEMBERS small tar archives, each a member of
its own, with every other header damaged (a byte of its owner's name
changed, so that its checksum fails): a listing must look past each one
for where its member ends, past the sound headers inside the member, to
the sound header its size lands on.

  make_damaged.py OUT.tar MEMBERS
"""
import io
import random
import sys
import tarfile

RECORD = 512


def inner(seed):
    """A tar of two small files of text, about 10 KiB."""
    rng = random.Random(seed)
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for name in ("notes.txt", "more.txt"):
            text = " ".join(rng.choice(("alpha", "beta", "gamma", "delta", str(seed)))
                            for _ in range(600)).encode()
            info = tarfile.TarInfo(name)
            info.size = len(text)
            info.mtime = 1700000000
            t.addfile(info, io.BytesIO(text))
    return buffer.getvalue()


def main():
    out, members = sys.argv[1], int(sys.argv[2])
    archive = bytearray()
    for i in range(members):
        data = inner(i)
        info = tarfile.TarInfo("inner%05d.tar" % i)
        info.size = len(data)
        info.mtime = 1700000000
        header = bytearray(info.tobuf(format=tarfile.USTAR_FORMAT))
        if i % 2 == 0:
            header[265] ^= 0x20  # the owner's name: the checksum no longer matches
        archive += header + data + bytes(-len(data) % RECORD)
    archive += bytes(2 * RECORD)
    with open(out, "wb") as f:
        f.write(archive)


if __name__ == "__main__":
    main()

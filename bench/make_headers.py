#!/usr/bin/env python3
# Writes a ustar archive of many members without making them on disk: varied
# sizes (most small, some large, as in a real tree) and times that change
# from member to member, in nested directories. Data regions are left as
# holes of the file, so the archive is quick to make.
#
#   bench/make_headers.py ARCHIVE MEMBERS
import random, sys

path, n = sys.argv[1], int(sys.argv[2])
rng = random.Random(1)


def header(name, size, mtime):
    h = bytearray(512)
    def put(offset, text):
        h[offset:offset + len(text)] = text.encode()
    put(0, name)
    put(100, "0000644\0"); put(108, "0001750\0"); put(116, "0001750\0")
    put(124, "%011o\0" % size); put(136, "%011o\0" % mtime)
    put(148, " " * 8); put(156, "0")
    put(257, "ustar\0" + "00"); put(265, "user"); put(297, "staff")
    put(148, "%06o\0 " % sum(h))
    return bytes(h)


with open(path, "wb") as f:
    mtime = 1600000000
    for i in range(n):
        size = int(rng.paretovariate(1.2) * 200) if rng.random() < 0.9 else 0
        mtime += rng.randrange(0, 4000)
        f.write(header("src/Dir%03d/Sub%02d/file_%07d.%s" % (i // 10000, i // 100 % 100, i,
                                                           rng.choice(("c", "h", "txt", "png"))),
                       size, mtime))
        f.seek((size + 511) // 512 * 512, 1)
    f.write(bytes(1024))

#!/usr/bin/env python3
# Makes the benchmark tree of about 1 GiB: a few hundred files from 1 KiB to
# 100 MiB, most of them small, their sizes spread on a log scale that thins
# out towards the top, and 20,000 small files in nested directories, named
# so that the 8.3 cut keeps them apart. The bytes are random, or with
# --text words that compress as source trees and documents do: each file
# starts somewhere else in 16 MiB of them, farther than a compressor looks
# back, so no file repeats another.
#
#   bench/make_tree.py DIR [--text]
import os, random, sys

root = sys.argv[1]
rng = random.Random(1)
text = "--text" in sys.argv[2:]
if text:
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(4000)]
    block = " ".join(rng.choices(words, k=3500000)).encode()[: 16 << 20]
else:
    block = bytes(rng.getrandbits(8) for _ in range(1 << 20))


def put(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    at = rng.randrange(len(block)) if text else 0
    with open(path, "wb") as f:
        while size > 0:
            piece = block[at:at + size]
            f.write(piece)
            size -= len(piece)
            at = 0


count = 300
for i in range(count):
    size = int(1024 * 102400 ** ((i / (count - 1)) ** 3))
    put(os.path.join(root, "big", "Part%03d" % (i // 50), "File%03d.bin" % i), size)
for i in range(20000):
    put(os.path.join(root, "small", "Dir%02d" % (i // 1000), "Sub%d" % (i // 100 % 10),
                     "N%05d.txt" % i), 100 + i % 4000)

#!/usr/bin/env python3
"""Draws the toolbar strip: nine 16x15 images side by side, 144x15 pixels,
in the sixteen colours of the VGA palette on a transparent ground, and the
same art pixel-doubled for HiDPI screens.

Run from anywhere: python3 data/art/toolbar.py
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
from pngfile import write_indexed

# The sixteen VGA colours; the letters are the ones the drawings use.
VGA = [
    ("K", (0x00, 0x00, 0x00)),  # black
    ("r", (0x80, 0x00, 0x00)),  # maroon
    ("g", (0x00, 0x80, 0x00)),  # green
    ("y", (0x80, 0x80, 0x00)),  # olive
    ("N", (0x00, 0x00, 0x80)),  # navy
    ("P", (0x80, 0x00, 0x80)),  # purple
    ("T", (0x00, 0x80, 0x80)),  # teal
    ("S", (0xC0, 0xC0, 0xC0)),  # silver
    ("G", (0x80, 0x80, 0x80)),  # grey
    ("R", (0xFF, 0x00, 0x00)),  # red
    ("L", (0x00, 0xFF, 0x00)),  # lime
    ("Y", (0xFF, 0xFF, 0x00)),  # yellow
    ("B", (0x00, 0x00, 0xFF)),  # blue
    ("M", (0xFF, 0x00, 0xFF)),  # magenta
    ("C", (0x00, 0xFF, 0xFF)),  # cyan
    ("W", (0xFF, 0xFF, 0xFF)),  # white
]

# "." is the transparent ground. It carries the button-face silver so that
# a viewer that ignores transparency still shows the classic look.
TRANSPARENT = "."
PALETTE = [(0xC0, 0xC0, 0xC0)] + [rgb for _, rgb in VGA]
INDEX = {TRANSPARENT: 0}
INDEX.update({letter: i + 1 for i, (letter, _) in enumerate(VGA)})

WIDTH, HEIGHT = 16, 15

NEW = """
................
...KKKKKKKK.....
...KWWWWWWKK....
...KWWWWWWKWK...
...KWWWWWWKWWK..
...KWWWWWWKKKKK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KWWWWWWWWWWK.
...KKKKKKKKKKKK.
................
"""

OPEN = """
................
................
.KKKK...........
KWWWWK..........
KWYYYWKKKKKKK...
KWYYYYYYYYYYK...
KWYYYYYYYYYYK...
KWYYYKKKKKKKKKKK
KWYYKYYYYYYYYYyK
KWYKYYYYYYYYYyK.
KWKYYYYYYYYYyK..
KKYYYYYYYYYyK...
KKKKKKKKKKKK....
................
................
"""

DETAILS = """
................
................
................
.KK...KKKKK.....
.RR..KGGGGGK....
KKKKKKKKKKKKKKK.
KSSSSSKKKKSSSWK.
KSSSSKGGGGKSSSK.
KSSSKGNNNNGKSSK.
KSSSKGNWNNGKSSK.
KSSSKGNNNNGKSSK.
KSSSSKGGGGKSSSK.
KSSSSSKKKKSSSSK.
KKKKKKKKKKKKKKK.
................
"""

READ = """
................
................
................
................
.......NN.NNNN..
.......NNNN..NN.
.......NNN......
.NNNN..NN.......
.NNNN..NN.......
.......NN.......
.......NN.......
.......NN.......
................
NNNNNNNNNNNNNNNN
................
"""

WRITE = """
................
................
................
................
.....NN...N...NN
.....NN...N...NN
.....NN..NNN..NN
NNNN..NN.N.N.NN.
NNNN..NNNN.NNNN.
.......NN...NN..
.......NN...NN..
................
................
NNNNNNNNNNNNNNNN
................
"""

SELECT = """
................
................
..KKK.KKKKK.KK..
................
GGGGGGGGGGGGGGGG
GWWW.WWWWWW.WWWG
GGGGGGGGGGGGGGGG
................
..KK.KKKKKK.KKK.
................
..KKKK.KKK.KK...
................
..KKK.KKKKKKK...
................
................
"""

VIEW_LOG = """
................
...KKKKKKKK.....
...KWWWWWWKK....
...KWGGGGWKWK...
...KWWWWWWKKKK..
...KWGGGGGGGWK..
...KWWWWWWWWWK..
...KWGGGGGGGWK..
...KWWWWWWWWWK..
...KWGGGGGGGWK..
...KWWWWWWWWWK..
...KWGGGGGGGWK..
...KWWWWWWWWWK..
...KKKKKKKKKKK..
................
"""


HELP = """
.....KKKKKK.....
....KYYYYYYK....
...KYYKKKKYYK...
...KYYK..KYYK...
...KKKK..KYYK...
........KYYK....
.......KYYK.....
......KYYK......
......KYYK......
......KKKK......
................
......KKKK......
......KYYK......
......KYYK......
......KKKK......
"""



def crossed_out(art, first=1, last=13):
    """The art with a red cross, two pixels thick, from corner to corner of
    the square first..last."""
    rows = [list(row) for row in art.strip("\n").split("\n")]
    span = last - first
    for step in range(span):
        y = first + step
        for x in (first + step, first + step + 1, last - step, last - step - 1):
            rows[y][x] = "R"
    return "\n".join("".join(row) for row in rows)


REMOVE_LOG = crossed_out(VIEW_LOG)

# Button order of the toolbar: New, Open, Details, Read, Write, Select,
# View log, Remove log, Help.
IMAGES = [NEW, OPEN, DETAILS, READ, WRITE, SELECT, VIEW_LOG, REMOVE_LOG, HELP]


def rows_of(art):
    rows = art.strip("\n").split("\n")
    if len(rows) != HEIGHT or any(len(row) != WIDTH for row in rows):
        raise ValueError("every image is 16 by 15:\n" + art)
    return rows


def strip_rows():
    images = [rows_of(art) for art in IMAGES]
    return ["".join(image[y] for image in images) for y in range(HEIGHT)]


def scaled(rows, factor):
    out = []
    for row in rows:
        wide = "".join(ch * factor for ch in row)
        out.extend([wide] * factor)
    return out


def write_strip(path, rows):
    pixels = [[INDEX[ch] for ch in row] for row in rows]
    write_indexed(path, pixels, PALETTE, transparent=[0])


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    out = os.path.join(root, "src", "resources", "toolbar")
    os.makedirs(out, exist_ok=True)
    rows = strip_rows()
    write_strip(os.path.join(out, "toolbar.png"), rows)
    write_strip(os.path.join(out, "toolbar@2x.png"), scaled(rows, 2))


if __name__ == "__main__":
    main()

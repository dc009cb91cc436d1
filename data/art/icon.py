#!/usr/bin/env python3
"""Draws the program icon: an archive box with a bird perched on its lid.

One list of shapes, in a 64 x 64 space, gives both the scalable SVG and the
PNGs (drawn here with several samples per pixel). At 16 pixels the shapes blur,
so that size is hand-drawn pixel art.

Run from anywhere: python3 data/art/icon.py
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of caches
from pngfile import write_rgba

SPACE = 64

OUTLINE = "#3b2a12"
BOX = "#c68c3c"
BOX_SHADE = "#a8732b"
LID = "#dca45a"
LABEL = "#f6ecd0"
LABEL_LINE = "#8a6a3a"
BIRD = "#2d4f86"
BIRD_DARK = "#1c3560"
BELLY = "#d9e4f4"
BEAK = "#f0a020"
EYE = "#ffffff"
PUPIL = "#101010"


class Rect:
    def __init__(self, x, y, w, h, fill, rx=0.0):
        self.x, self.y, self.w, self.h, self.fill, self.rx = x, y, w, h, fill, rx

    def covers(self, px, py):
        # Distance from the inner rectangle shrunk by the corner radius.
        dx = max(self.x + self.rx - px, 0.0, px - (self.x + self.w - self.rx))
        dy = max(self.y + self.rx - py, 0.0, py - (self.y + self.h - self.rx))
        if self.rx == 0.0:
            return dx == 0.0 and dy == 0.0
        return dx * dx + dy * dy <= self.rx * self.rx

    def bounds(self):
        return self.x, self.y, self.x + self.w, self.y + self.h

    def svg(self):
        rx = f' rx="{self.rx:g}"' if self.rx else ""
        return (f'<rect x="{self.x:g}" y="{self.y:g}" width="{self.w:g}" '
                f'height="{self.h:g}"{rx} fill="{self.fill}"/>')


class Ellipse:
    def __init__(self, cx, cy, rx, ry, fill):
        self.cx, self.cy, self.rx, self.ry, self.fill = cx, cy, rx, ry, fill

    def covers(self, px, py):
        u = (px - self.cx) / self.rx
        v = (py - self.cy) / self.ry
        return u * u + v * v <= 1.0

    def bounds(self):
        return (self.cx - self.rx, self.cy - self.ry,
                self.cx + self.rx, self.cy + self.ry)

    def svg(self):
        return (f'<ellipse cx="{self.cx:g}" cy="{self.cy:g}" rx="{self.rx:g}" '
                f'ry="{self.ry:g}" fill="{self.fill}"/>')


class Polygon:
    def __init__(self, points, fill):
        self.points, self.fill = points, fill

    def covers(self, px, py):
        inside = False
        n = len(self.points)
        for i in range(n):
            x1, y1 = self.points[i]
            x2, y2 = self.points[(i + 1) % n]
            if (y1 > py) != (y2 > py):
                if px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                    inside = not inside
        return inside

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs), min(ys), max(xs), max(ys)

    def svg(self):
        pts = " ".join(f"{x:g},{y:g}" for x, y in self.points)
        return f'<polygon points="{pts}" fill="{self.fill}"/>'


class Line:
    """A polyline stroked with round caps and joins."""

    def __init__(self, points, width, colour):
        self.points, self.half, self.colour = points, width / 2.0, colour
        self.fill = colour

    def covers(self, px, py):
        for (x1, y1), (x2, y2) in zip(self.points, self.points[1:]):
            dx, dy = x2 - x1, y2 - y1
            length2 = dx * dx + dy * dy
            t = 0.0 if length2 == 0 else ((px - x1) * dx + (py - y1) * dy) / length2
            t = min(1.0, max(0.0, t))
            ex, ey = x1 + t * dx - px, y1 + t * dy - py
            if ex * ex + ey * ey <= self.half * self.half:
                return True
        return False

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        h = self.half
        return min(xs) - h, min(ys) - h, max(xs) + h, max(ys) + h

    def svg(self):
        pts = " ".join(f"{x:g},{y:g}" for x, y in self.points)
        return (f'<polyline points="{pts}" fill="none" stroke="{self.colour}" '
                f'stroke-width="{self.half * 2:g}" stroke-linecap="round" '
                f'stroke-linejoin="round"/>')


def outlined_rect(x, y, w, h, fill, rx, border=2.0):
    return [Rect(x - border, y - border, w + 2 * border, h + 2 * border, OUTLINE,
                 rx + border if rx else 0.0),
            Rect(x, y, w, h, fill, rx)]


def shapes():
    s = []
    # The box: body, shaded right side, lid, label with a pull line.
    s += outlined_rect(9, 30, 46, 27, BOX, 2.5)
    s.append(Rect(43, 31, 11, 25, BOX_SHADE, 1.5))
    s += outlined_rect(5, 24, 54, 8, LID, 2.0)
    s += outlined_rect(22, 38, 20, 10, LABEL, 1.5, border=1.6)
    s.append(Line([(26, 43), (38, 43)], 1.8, LABEL_LINE))
    # The bird: tail, body, belly, wing, head, beak, eye.
    s.append(Polygon([(8, 7), (24, 14), (22, 21), (11, 14)], OUTLINE))
    s.append(Polygon([(10.5, 8.8), (22.5, 14.5), (21.3, 18.8), (12.5, 13.3)], BIRD_DARK))
    s.append(Ellipse(34, 15, 14, 8, OUTLINE))
    s.append(Ellipse(34, 15, 12.2, 6.3, BIRD))
    s.append(Ellipse(37, 17.5, 8, 3.2, BELLY))
    s.append(Polygon([(24, 12), (35, 11), (40, 14), (31, 17), (25, 16)], BIRD_DARK))
    s.append(Ellipse(46, 8, 7.2, 7.2, OUTLINE))
    s.append(Ellipse(46, 8, 5.4, 5.4, BIRD))
    s.append(Polygon([(51, 5.2), (60, 8.6), (51, 11.4)], OUTLINE))
    s.append(Polygon([(51.5, 6.6), (57.4, 8.6), (51.5, 10.2)], BEAK))
    s.append(Ellipse(47.5, 6.8, 2.0, 2.0, EYE))
    s.append(Ellipse(48.1, 6.8, 1.0, 1.0, PUPIL))
    return s


def rgb(hex_colour):
    return tuple(int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))


def render(size):
    scale = SPACE / size
    items = [(shape, shape.bounds(), rgb(shape.fill)) for shape in shapes()]
    samples = max(4, min(8, 512 // size))  # per axis; fewer where pixels are small
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = covered = 0
            for sy in range(samples):
                y = (py + (sy + 0.5) / samples) * scale
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    for shape, (x0, y0, x1, y1), colour in reversed(items):
                        if x0 <= x <= x1 and y0 <= y <= y1 and shape.covers(x, y):
                            r += colour[0]
                            g += colour[1]
                            b += colour[2]
                            covered += 1
                            break
            if covered == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = round(255 * covered / (samples * samples))
                row.append((round(r / covered), round(g / covered), round(b / covered), alpha))
        rows.append(row)
    return rows


# 16 pixels: the same design, drawn by hand.
PALETTE_16 = {
    ".": (0, 0, 0, 0),
    "o": rgb(OUTLINE) + (255,),
    "b": rgb(BOX) + (255,),
    "s": rgb(BOX_SHADE) + (255,),
    "l": rgb(LID) + (255,),
    "w": rgb(LABEL) + (255,),
    "B": rgb(BIRD) + (255,),
    "D": rgb(BIRD_DARK) + (255,),
    "e": rgb(BELLY) + (255,),
    "y": rgb(BEAK) + (255,),
    "W": rgb(EYE) + (255,),
}

ICON_16 = """
..........ooo...
..o......oBBBo..
..oDo...oBBWBo..
...oDooooBBBBoyy
...oDBBBBBBBBoo.
....oBDDDBeeeo..
.....oooooooo...
oooooooooooooooo
ollllllllllllllo
oooooooooooooooo
.obbbbbbbbbbsso.
.obbboooooobsso.
.obbbowwwwobsso.
.obbboooooobsso.
.obbbbbbbbbbsso.
.oooooooooooooo.
"""


def pixel_art(art):
    rows = art.strip("\n").split("\n")
    assert len(rows) == 16 and all(len(r) == 16 for r in rows), art
    return [[PALETTE_16[ch] for ch in row] for row in rows]


def svg_text():
    body = "\n  ".join(shape.svg() for shape in shapes())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{SPACE}" height="{SPACE}" '
            f'viewBox="0 0 {SPACE} {SPACE}">\n'
            '  <title>Ostrel</title>\n'
            f'  {body}\n'
            '</svg>\n')


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    resources = os.path.join(root, "src", "resources", "icons")
    data = os.path.join(root, "data", "icons")
    os.makedirs(resources, exist_ok=True)
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "ostrel.svg"), "w") as f:
        f.write(svg_text())
    write_rgba(os.path.join(resources, "ostrel-16.png"), pixel_art(ICON_16))
    for size in (32, 48):
        write_rgba(os.path.join(resources, f"ostrel-{size}.png"), render(size))
    write_rgba(os.path.join(resources, "ostrel.png"), render(64))
    for size in (128, 256):
        write_rgba(os.path.join(data, f"ostrel-{size}.png"), render(size))


if __name__ == "__main__":
    main()

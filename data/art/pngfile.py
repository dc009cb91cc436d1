"""Minimal PNG writer for the art scripts: palette images and RGBA images,
with nothing but the standard library."""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
COLOUR_PALETTE = 3
COLOUR_RGBA = 6
FILTER_NONE = 0


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def _png(width, height, colour_type, scanlines, extra_chunks=()):
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(bytes([FILTER_NONE]) + line for line in scanlines)
    out = SIGNATURE + _chunk(b"IHDR", header)
    for kind, data in extra_chunks:
        out += _chunk(kind, data)
    out += _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")
    return out


def write_indexed(path, pixels, palette, transparent=()):
    """pixels: rows of palette indices; palette: (r, g, b) triples;
    transparent: the indices drawn fully transparent."""
    plte = b"".join(bytes(rgb) for rgb in palette)
    chunks = [(b"PLTE", plte)]
    if transparent:
        alpha = bytes(0 if i in transparent else 255 for i in range(max(transparent) + 1))
        chunks.append((b"tRNS", alpha))
    lines = [bytes(row) for row in pixels]
    with open(path, "wb") as f:
        f.write(_png(len(pixels[0]), len(pixels), COLOUR_PALETTE, lines, chunks))


def write_rgba(path, pixels):
    """pixels: rows of (r, g, b, a) tuples, each 0 to 255."""
    lines = [b"".join(bytes(p) for p in row) for row in pixels]
    with open(path, "wb") as f:
        f.write(_png(len(pixels[0]), len(pixels), COLOUR_RGBA, lines))

#!/usr/bin/env python3
"""Writes the engine's own pictures as small palette bitmaps: the button
glyphs. (The pages draw their side panel and top band themselves.)

    make_artwork.py OUTPUT_DIR
"""
import os
import struct
import sys


def bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b) with y counted from the top. Four bits a
    pixel when the picture has at most 16 colours, else eight."""
    palette, index = [], {}
    grid = [[pixel(x, y) for x in range(width)] for y in range(height)]
    for row in grid:
        for c in row:
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
    assert len(palette) <= 256, path
    depth = 4 if len(palette) <= 16 else 8
    rows = []
    for row in grid:
        if depth == 8:
            data = bytearray(index[c] for c in row)
        else:
            cells = [index[c] for c in row] + [0]
            data = bytearray(cells[i] << 4 | cells[i + 1] for i in range(0, len(row), 2))
        data += b"\0" * (-len(data) % 4)
        rows.append(bytes(data))
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    bits = b"".join(reversed(rows))  # bottom-up
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, len(bits), 2835, 2835, len(palette), 0)
    offset = 14 + len(info) + len(pal)
    head = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(head + info + pal + bits)


FACE = (240, 240, 240)


def glyph(shape):
    def pixel(x, y):
        return shape(x - 7.5, y - 7.5) or FACE
    return pixel


def check(x, y):
    if (abs(y - (x * 0.9 + 2.0)) < 1.3 and -4 <= x <= 0) or (abs(y - (-x * 1.4 + 2.0)) < 1.5 and 0 <= x <= 5):
        return (32, 140, 60)


def cross(x, y):
    if (abs(x - y) < 1.2 or abs(x + y) < 1.2) and abs(x) < 5 and abs(y) < 5:
        return (196, 40, 40)


def folder(x, y):
    if -4 <= y <= 5 and -6 <= x <= 6 or -6 <= y < -4 and -6 <= x <= -1:
        return (232, 180, 60) if y > -3 else (200, 150, 40)


def retry(x, y):
    d = (x * x + y * y) ** 0.5
    if 3.2 < d < 5.4 and not (x > 0 and y < 0 and x > -y * 0.3):
        return (40, 96, 180)
    if 0 <= x <= 5 and -6 <= y <= -1 and x + (y + 6) <= 6:
        return (40, 96, 180)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, shape in (("ok", check), ("cancel", cross), ("browse", folder), ("retry", retry)):
        bmp(os.path.join(out, "button_%s.bmp" % name), 16, 16, glyph(shape))


if __name__ == "__main__":
    main()

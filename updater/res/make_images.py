#!/usr/bin/env python3
"""Draws the updater's pictures: the product picture (48x48 PNG with alpha),
the tray icon (16x16, 32-bit) and the application icon (16/32/48, 32-bit).

Standard library only. The outputs are committed beside this script, so the
build never needs Python; run it again only to change the pictures:
    python3 updater/res/make_images.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SUPERSAMPLE = 4  # samples per pixel side: smooth edges without a drawing library


def rounded_box_distance(x, y, half, radius):
    """Signed distance from (x, y) to a rounded square centred on 0."""
    qx = abs(x) - (half - radius)
    qy = abs(y) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def in_arrow(x, y):
    """The download arrow, in units where the picture spans -1..1."""
    shaft = abs(x) <= 0.14 and -0.55 <= y <= 0.12
    head = y >= 0.02 and y <= 0.42 and abs(x) <= (0.42 - y) * 1.05
    return shaft or head


def in_tray(x, y):
    """The tray line under the arrow."""
    return 0.52 <= y <= 0.66 and abs(x) <= 0.5


def sample(x, y):
    """Colour (r, g, b, a) of the picture at (x, y), both in -1..1."""
    d = rounded_box_distance(x, y, 0.94, 0.28)
    if d > 0:
        return (0, 0, 0, 0)
    if in_arrow(x, y) or in_tray(x, y):
        return (255, 255, 255, 255)
    # Teal to slate blue from top to bottom; a thin darker rim gives the box an edge.
    t = (y + 1) / 2
    r = int(38 + (52 - 38) * t)
    g = int(166 + (104 - 166) * t)
    b = int(154 + (178 - 154) * t)
    if d > -0.06:
        r, g, b = int(r * 0.8), int(g * 0.8), int(b * 0.8)
    return (r, g, b, 255)


def render(size):
    """Rows of (r, g, b, a) tuples, straight (not premultiplied) alpha."""
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    x = ((px + (sx + 0.5) / n) / size) * 2 - 1
                    y = ((py + (sy + 0.5) / n) / size) * 2 - 1
                    r, g, b, a = sample(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3]:
                row.append((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                            round(acc[2] / acc[3]), round(alpha)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png_bytes(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    height = len(rows)
    width = len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for pixel in row for c in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def icon_image(rows):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def ico_bytes(sizes):
    images = [icon_image(render(size)) for size in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return out + b"".join(images)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    write("ProductPicture.png", png_bytes(render(48)))
    write("TrayIcon.ico", ico_bytes([16]))
    write("Updater.ico", ico_bytes([16, 32, 48]))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the program's icon, a small bar chart of rising totals on a pale
card, and writes it as a Windows icon (16, 32 and 48 pixels, 32-bit colour
with alpha, and 256 pixels as PNG, as Windows takes an image that large) to
src/production-report.ico. Python's standard library only.
Usage: tools/make-icon.py [OUTPUT]"""
import struct
import sys
import zlib
from pathlib import Path

CARD = (0xF4, 0xF1, 0xE8, 0xFF)
EDGE = (0x5B, 0x4A, 0x2E, 0xFF)
BARS = [(0x3B, 0x7D, 0x3A, 0xFF), (0x4E, 0x9A, 0x44, 0xFF), (0xD9, 0x9A, 0x1E, 0xFF)]
CLEAR = (0, 0, 0, 0)


def draw(size):
    """Rows of RGBA pixels, top row first."""
    pixels = [[CLEAR] * size for _ in range(size)]
    margin = max(1, size // 16)
    for y in range(margin, size - margin):
        for x in range(margin, size - margin):
            on_edge = x in (margin, size - margin - 1) or y in (margin, size - margin - 1)
            pixels[y][x] = EDGE if on_edge else CARD
    inner = size - 2 * margin - 2
    bar_width = max(2, inner // 5)
    gap = (inner - 3 * bar_width) // 4
    floor = size - margin - 1 - max(1, size // 10)
    for index, colour in enumerate(BARS):
        left = margin + 1 + gap + index * (bar_width + gap)
        height = (index + 2) * (floor - margin - 1) // 5
        for y in range(floor - height, floor):
            for x in range(left, left + bar_width):
                pixels[y][x] = colour
    for x in range(margin + 1, size - margin - 1):
        pixels[floor][x] = EDGE
    return pixels


def bitmap(size):
    """The icon image: a BITMAPINFOHEADER, BGRA rows bottom up, and an
    all-clear AND mask (the alpha channel decides)."""
    rows = draw(size)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + mask


def png(size):
    """The icon image as a PNG file: RGBA rows top down, each behind its
    filter byte (none)."""
    rows = draw(size)
    raw = b"".join(b"\0" + b"".join(bytes(pixel) for pixel in row) for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + \
            struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + \
        chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else \
        Path(__file__).resolve().parent.parent / "src" / "production-report.ico"
    sizes = [16, 32, 48, 256]
    images = [png(size) if size == 256 else bitmap(size) for size in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        # A width and height of 256 are written as 0.
        side = size % 256
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    output.write_bytes(data + b"".join(images))


if __name__ == "__main__":
    main()

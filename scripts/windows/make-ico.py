#!/usr/bin/env python3
"""Writes a Windows icon (.ico) holding the given square PNG pictures, one entry each.

The entries keep their PNG data as it is (Windows reads PNG entries since Vista), so nothing is
decoded or scaled here. Usage: make-ico.py OUT.ico PICTURE.png...
"""
import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make-ico: {name} is not a PNG picture")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        sys.exit(f"make-ico: {name} is {width}x{height}; an icon entry is square, 1 to 256 pixels")
    return width


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: make-ico.py OUT.ico PICTURE.png...")
    pictures = []
    for name in argv[2:]:
        with open(name, "rb") as f:
            data = f.read()
        pictures.append((png_size(data, name), data))
    # Smallest first, as icon editors write them; Windows picks by size, not by order.
    pictures.sort(key=lambda picture: picture[0])

    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for size, data in pictures:
        # A width or height of 0 stands for 256. 32 bits per pixel: the PNGs carry alpha.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    with open(argv[1], "wb") as f:
        f.write(header + entries + images)


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/env python3
"""Writes a PNG of an X window dump (xwd -root of a 24-bit screen)."""
import struct
import sys
import zlib


def convert(source, target):
    data = open(source, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, colours = header[11], header[12], header[19]
    byte_order = header[7]
    step = bits_per_pixel // 8
    if step not in (3, 4):
        raise SystemExit("only 24- and 32-bit dumps: %d" % bits_per_pixel)
    pixels = data[header_size + colours * 12:]
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        row = bytearray(b"\0")
        for x in range(width):
            p = line[step * x:step * x + step]
            row += bytes((p[2], p[1], p[0])) if byte_order == 0 else bytes(p[step - 3:step])
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    convert(sys.argv[1], sys.argv[2])

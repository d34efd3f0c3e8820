#!/usr/bin/env python3
"""Turns a frame image of this folder (the text format of world_scene_test.cpp) into a PNG.

usage: frame_to_png.py <frame.txt> <out.png> [scale]
"""
import struct
import sys
import zlib


def read_frame(path):
    words = open(path).read().split()
    assert words[0] == "frame"
    width, height = int(words[1]), int(words[2])
    assert words[3] == "colours"
    count = int(words[4])
    colours = [bytes.fromhex(w) for w in words[5:5 + count]]
    rows, row = [], []
    for run in words[5 + count:]:
        n, c = run.split("x")
        row.extend([colours[int(c)]] * int(n))
        if len(row) == width:
            rows.append(row)
            row = []
    assert len(rows) == height
    return width, height, rows


def write_png(path, width, height, rows, scale):
    raw = b""
    for row in rows:
        line = b"".join(p * scale for p in row)
        raw += (b"\0" + line) * scale

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width * scale, height * scale, 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    w, h, rows = read_frame(sys.argv[1])
    write_png(sys.argv[2], w, h, rows, int(sys.argv[3]) if len(sys.argv) > 3 else 1)

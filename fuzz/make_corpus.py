#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus: a few tiny PNGs, one of each kind the decoder handles."""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "png")
SIGNATURE = b"\x89PNG\r\n\x1a\n"


def chunk(kind, data=b""):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def header(width, height, depth, colour, interlace=0):
    return chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


def rows(count, row_bytes, filters=(0, 1, 2, 3, 4)):
    data = b""
    for y in range(count):
        data += bytes([filters[y % len(filters)]]) + bytes((x * 31 + y * 7) & 255 for x in range(row_bytes))
    return data


def png(*chunks):
    return SIGNATURE + b"".join(chunks) + chunk(b"IEND")


def idat(raw, level=9, wbits=15):
    compressor = zlib.compressobj(level, zlib.DEFLATED, wbits)
    return chunk(b"IDAT", compressor.compress(raw) + compressor.flush())


SEEDS = {
    "grey1.png": png(header(8, 3, 1, 0), idat(rows(3, 1))),
    "indexed2_adam7.png": png(header(5, 5, 2, 3, 1), chunk(b"PLTE", bytes(range(12))), chunk(b"tRNS", b"\x00\x80"),
                              idat(rows(1, 1) * 3 + rows(2, 1) + rows(1, 1) + rows(3, 1) + rows(2, 2))),
    "rgb8_ancillary.png": png(header(4, 4, 8, 2), chunk(b"gAMA", struct.pack(">I", 45455)),
                              chunk(b"cHRM", struct.pack(">8I", *range(8))), chunk(b"pHYs", b"\0\0\x0b\x13\0\0\x0b\x13\x01"),
                              chunk(b"oFFs", b"\0\0\0\x01\0\0\0\x02\x00"), chunk(b"sCAL", b"\x011.5\x002.5"),
                              chunk(b"tEXt", b"Title\0seed"), chunk(b"zTXt", b"Author\0\0" + zlib.compress(b"fuzz")),
                              idat(rows(4, 12), 1, 9)),
    "rgba16_adam7.png": png(header(3, 2, 16, 6, 1), idat(rows(1, 8) * 3 + rows(1, 24))),
    "greyalpha_split.png": (lambda stream: png(header(2, 2, 8, 4), chunk(b"IDAT", stream[:5]), chunk(b"IDAT", stream[5:])))(
        zlib.compress(rows(2, 4))),
    "prefixed_grey4.png": bytes(128) + png(header(3, 3, 4, 0), idat(rows(3, 2), 0)),
}

os.makedirs(OUT, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)

#!/usr/bin/env python3
"""Turns the Terminus 8 x 16 code page 437 font (a PCF file, gzipped or not) into the
console's character table, src/machine/font8x16.cpp.

    tools/font/pcf_to_cpp.py /usr/share/fonts/X11/misc/ter-u16n_ibm437.pcf.gz \
        src/machine/font8x16.cpp

Standard library only. The font has no glyphs for codes 7 and 14; they are drawn below, and
code 0 is left blank as on a PC.
"""

import gzip
import struct
import sys

CELL_WIDTH = 8
CELL_HEIGHT = 16

# Table types and format bits of the PCF container.
PCF_ACCELERATORS = 1 << 1
PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_COMPRESSED_METRICS = 0x100
PCF_BYTE_MSB = 1 << 2
PCF_BIT_MSB = 1 << 3
NO_GLYPH = 0xFFFF

# Codes the font leaves out, drawn in the same style ("#" is ink), and code 0, which the font
# fills with its box for a missing glyph where a PC's text mode shows an empty cell.
DRAWN = {
    0: ["........"] * CELL_HEIGHT,
    7: [  # a bullet
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
        "...##...",
        "..####..",
        "..####..",
        "...##...",
        "........",
        "........",
        "........",
        "........",
        "........",
        "........",
    ],
    14: [  # a double note: two heads under one beam
        "........",
        "........",
        "..######",
        "..######",
        "..#....#",
        "..#....#",
        "..#....#",
        "..#....#",
        "..#....#",
        "..#..###",
        "..#.####",
        "###.####",
        "####.##.",
        "####....",
        ".##.....",
        "........",
    ],
}


class Reader:
    """Reads the integers of one table in the byte order its format names."""

    def __init__(self, data, offset, msb):
        self.data = data
        self.pos = offset
        self.order = ">" if msb else "<"

    def take(self, code):
        value = struct.unpack_from(self.order + code, self.data, self.pos)[0]
        self.pos += struct.calcsize(code)
        return value


def open_table(data, tables, kind):
    if kind not in tables:
        raise SystemExit(f"font has no table of type {kind:#x}")
    offset = tables[kind]
    fmt = struct.unpack_from("<i", data, offset)[0]
    return fmt, Reader(data, offset + 4, bool(fmt & PCF_BYTE_MSB))


def read_tables(data):
    if data[:4] != b"\x01fcp":
        raise SystemExit("not a PCF font")
    count = struct.unpack_from("<i", data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = offset
    return tables


def read_ascent(data, tables):
    kind = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in tables else PCF_ACCELERATORS
    _fmt, r = open_table(data, tables, kind)
    r.pos += 8  # seven flag bytes and one pad byte
    ascent = r.take("i")
    descent = r.take("i")
    if ascent + descent != CELL_HEIGHT:
        raise SystemExit(f"font is {ascent + descent} pixels high, not {CELL_HEIGHT}")
    return ascent


def read_metrics(data, tables):
    fmt, r = open_table(data, tables, PCF_METRICS)
    metrics = []
    if fmt & PCF_COMPRESSED_METRICS:
        for _ in range(r.take("h")):
            left, right, width, ascent, descent = (b - 0x80 for b in data[r.pos : r.pos + 5])
            r.pos += 5
            metrics.append((left, right, ascent, descent))
    else:
        for _ in range(r.take("i")):
            left, right, _width, ascent, descent, _attributes = (r.take("h") for _ in range(6))
            metrics.append((left, right, ascent, descent))
    return metrics


def read_bitmaps(data, tables, metrics):
    fmt, r = open_table(data, tables, PCF_BITMAPS)
    count = r.take("i")
    offsets = [r.take("i") for _ in range(count)]
    sizes = [r.take("i") for _ in range(4)]
    base = r.pos
    pad = 1 << (fmt & 3)
    unit = 1 << ((fmt >> 4) & 3)
    msb_bits = bool(fmt & PCF_BIT_MSB)
    msb_bytes = bool(fmt & PCF_BYTE_MSB)
    if base + sizes[fmt & 3] > len(data):
        raise SystemExit("bitmap table is cut short")
    glyphs = []
    for index in range(count):
        left, right, ascent, descent = metrics[index]
        width = right - left
        stride = (width + 7) // 8
        stride = (stride + pad - 1) // pad * pad
        raw = bytearray(data[base + offsets[index] : base + offsets[index] + stride * (ascent + descent)])
        if not msb_bits:
            raw = bytearray(int(f"{b:08b}"[::-1], 2) for b in raw)
        if msb_bytes != msb_bits and unit > 1:
            for at in range(0, len(raw), unit):
                raw[at : at + unit] = raw[at : at + unit][::-1]
        rows = []
        for y in range(ascent + descent):
            bits = int.from_bytes(raw[y * stride : (y + 1) * stride], "big")
            rows.append([(bits >> (stride * 8 - 1 - x)) & 1 for x in range(width)])
        glyphs.append((left, ascent, rows))
    return glyphs


def read_encodings(data, tables):
    _fmt, r = open_table(data, tables, PCF_BDF_ENCODINGS)
    first_col, last_col, first_row, last_row, _default = (r.take("h") for _ in range(5))
    codes = {}
    for row in range(first_row, last_row + 1):
        for col in range(first_col, last_col + 1):
            index = r.take("H")
            if index != NO_GLYPH:
                codes[(row << 8) | col] = index
    return codes


def cell_of(glyph, font_ascent):
    """The glyph placed in an 8 x 16 cell on the font's baseline: 16 row bytes, high bit left."""
    left, ascent, rows = glyph
    cell = [0] * CELL_HEIGHT
    for y, row in enumerate(rows):
        cy = font_ascent - ascent + y
        for x, ink in enumerate(row):
            cx = left + x
            if ink and 0 <= cy < CELL_HEIGHT and 0 <= cx < CELL_WIDTH:
                cell[cy] |= 0x80 >> cx
    return cell


def drawn_cell(picture):
    assert len(picture) == CELL_HEIGHT and all(len(row) == CELL_WIDTH for row in picture)
    return [int(row.replace("#", "1").replace(".", "0"), 2) for row in picture]


def convert(path):
    raw = open(path, "rb").read()
    data = gzip.decompress(raw) if raw[:2] == b"\x1f\x8b" else raw
    tables = read_tables(data)
    ascent = read_ascent(data, tables)
    glyphs = read_bitmaps(data, tables, read_metrics(data, tables))
    codes = read_encodings(data, tables)
    cells = []
    for code in range(256):
        if code in DRAWN:
            cells.append(drawn_cell(DRAWN[code]))
        elif code in codes:
            cells.append(cell_of(glyphs[codes[code]], ascent))
        else:
            raise SystemExit(f"font has no glyph for code {code} and none is drawn here")
    return cells


def write_table(cells, out):
    lines = [
        "// Generated by tools/font/pcf_to_cpp.py from Terminus Font (ter-u16n, code page 437),",
        "// SIL Open Font License 1.1: see tools/font/LICENSE-terminus.txt. Codes 0, 7 and 14 are",
        "// drawn by the script. Do not edit by hand.",
        '#include "machine/console.hpp"',
        "",
        "namespace karvellon {",
        "",
        "// One glyph a line, its code after it.",
        "// clang-format off",
        "const std::array<std::array<uint8_t, 16>, 256> kFont8x16{{",
    ]
    for code, cell in enumerate(cells):
        row_bytes = ", ".join(f"0x{b:02X}" for b in cell)
        lines.append(f"    {{{row_bytes}}},  // {code:02X}")
    lines += ["}};", "// clang-format on", "", "}  // namespace karvellon", ""]
    out.write("\n".join(lines))


def main(argv):
    if len(argv) != 3:
        raise SystemExit(__doc__)
    cells = convert(argv[1])
    with open(argv[2], "w", encoding="ascii", newline="\n") as out:
        write_table(cells, out)


if __name__ == "__main__":
    main(sys.argv)

#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes a PSF1 console font with a Unicode table (Debian's default8x16.psf.gz, the VGA's glyphs) as
a WOFF2 web font: each lit pixel a square, runs of a row joined, every code point of the font's own
table mapped. At 16 px a glyph pixel is one CSS pixel, so the review pages show the VGA text.
    psf_woff2.py FONT.psf.gz OUT.woff2"""
import gzip
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

PIXEL = 64  # font units per glyph pixel
WIDTH, HEIGHT, BASELINE = 8, 16, 12  # the cell, and the rows above the baseline


def read_psf(path):
    data = gzip.open(path).read()
    if data[:2] != b"\x36\x04":
        sys.exit(f"psf_woff2: {path} is not a PSF1 font")
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    if height != HEIGHT or not mode & 2:
        sys.exit(f"psf_woff2: {path} needs {HEIGHT} scan lines and a Unicode table")
    glyphs = [data[4 + g * height:4 + (g + 1) * height] for g in range(count)]
    at, mapping = 4 + count * height, {}
    for g in range(count):
        in_sequence = False
        while at + 1 < len(data):
            code = data[at] | data[at + 1] << 8
            at += 2
            if code == 0xFFFF:
                break
            if code == 0xFFFE:
                in_sequence = True
            if not in_sequence:
                mapping.setdefault(code, g)
    return glyphs, mapping


def outline(rows):
    pen = TTGlyphPen(None)
    for y, bits in enumerate(rows):
        x = 0
        while x < WIDTH:
            if bits & (0x80 >> x):
                start = x
                while x < WIDTH and bits & (0x80 >> x):
                    x += 1
                top, bottom = (BASELINE - y) * PIXEL, (BASELINE - y - 1) * PIXEL
                pen.moveTo((start * PIXEL, bottom))
                pen.lineTo((start * PIXEL, top))
                pen.lineTo((x * PIXEL, top))
                pen.lineTo((x * PIXEL, bottom))
                pen.closePath()
            else:
                x += 1
    return pen.glyph()


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: psf_woff2.py FONT.psf.gz OUT.woff2")
    glyphs, mapping = read_psf(sys.argv[1])
    names = [".notdef"] + [f"g{g}" for g in range(len(glyphs))]
    builder = FontBuilder(HEIGHT * PIXEL, isTTF=True)
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: f"g{g}" for code, g in mapping.items()})
    builder.setupGlyf({".notdef": outline([0] * HEIGHT), **{f"g{g}": outline(rows) for g, rows in enumerate(glyphs)}})
    builder.setupHorizontalMetrics({name: (WIDTH * PIXEL, 0) for name in names})
    builder.setupHorizontalHeader(ascent=BASELINE * PIXEL, descent=-(HEIGHT - BASELINE) * PIXEL)
    builder.setupNameTable({"familyName": "vaskinbox VGA", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=BASELINE * PIXEL, sTypoDescender=-(HEIGHT - BASELINE) * PIXEL, sTypoLineGap=0,
                     usWinAscent=BASELINE * PIXEL, usWinDescent=(HEIGHT - BASELINE) * PIXEL)
    builder.setupPost(isFixedPitch=1)
    builder.font.flavor = "woff2"
    builder.save(sys.argv[2])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the pictures of the example kit (kits/example): the invented group "Lumen Drift", three
positions with questions of their own. The same drawing helpers as the default art.

    python3 tools/artgen/example_kit.py [output directory, default kits/example]
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import logos  # noqa: E402
import pages  # noqa: E402
from canvas import Canvas, ansi_file  # noqa: E402
from letters import shifted, word  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
AMBER, YELLOW, BROWN = 0x06, 0x0E, 0x06
WHITE, GREY, DARK_GREY = 0x0F, 0x07, 0x08

# Field geometry per page: (column, screen row, length), in reading order.
PAGES = [
    ("pixel.ans", "pixel artist application", 8, [
        (15, 3, "which tools do you draw with?", 0x20),
        (16, 3, "where can we see your work? (2 lines)", None),
        (19, 3, "how many colours do you like to work with?", 0x20),
        (19, 52, "animate?", 0x20),
    ], [(34, 15, 44), (4, 17, 74), (4, 18, 74), (47, 19, 3), (62, 19, 16)]),
    ("tracker.ans", "tracker application", 7, [
        (15, 3, "which tracker do you compose in?", 0x20),
        (16, 3, "do you write XM or IT?", 0x20),
        (17, 3, "how many channels do you fill?", 0x20),
    ], [(37, 15, 41), (27, 16, 51), (35, 17, 43)]),
    ("sysop.ans", "sysop application", 9, [
        (15, 3, "board name", 0x20),
        (16, 3, "telnet address", 0x20),
        (17, 3, "software", 0x20),
        (17, 45, "nodes", 0x20),
        (18, 3, "what makes your board special?", None),
    ], [(15, 15, 63), (19, 16, 59), (13, 17, 30), (52, 17, 4), (4, 19, 74), (4, 20, 74)]),
    ("general.ans", "about you", 6, [
        (15, 3, "handle", 0x20),
        (15, 40, "real name", 0x20),
        (16, 3, "e-mail", 0x20),
        (17, 3, "country", 0x20),
    ], [(11, 15, 27), (51, 15, 27), (11, 16, 40), (12, 17, 30)]),
    ("essay.ans", "why lumen drift?", 7, [], [(4, 15, 74), (4, 16, 74), (4, 17, 74), (4, 18, 74)]),
]

RAMP = [
    logos.solid(WHITE),
    logos.shade(logos.DARK, WHITE, GREY),
    logos.shade(logos.DARK, YELLOW, BROWN),
    logos.shade(logos.MEDIUM, YELLOW, BROWN),
    logos.solid(BROWN),
    logos.shade(logos.MEDIUM, DARK_GREY, 0x00),
]


def page(title, height, texts, fields):
    catalogue = {i + 1: f for i, f in enumerate(fields)}
    return pages.page(catalogue, title, height, 1, len(fields), texts)


def logo(canvas, row, height):
    pixels, width = word("lumen", 11, height, 3, 2 if height < 12 else 3, 2, 2)
    blocks_left = 1 + (80 - width) // 2
    logos.blocks(canvas, pixels, blocks_left, row, RAMP, shifted(pixels, 1, 1) - pixels,
                 logos.shade(logos.MEDIUM, DARK_GREY, 0x00))


def title():
    canvas = Canvas(11)
    logo(canvas, 1, 8)
    canvas.put(33, 10, "l u m e n   d r i f t", GREY)
    return canvas


def header():
    canvas = Canvas(12)
    logo(canvas, 1, 10)
    canvas.put(25, 12, "the lumen drift application generator", AMBER)
    return canvas


def menu():
    # Three positions and QUIT on rows 15-18, in a frame on rows 14-19.
    canvas = Canvas(6)
    for row, code in ((1, 0xDF), (6, 0xDC)):
        canvas.put(30, row, [0xDB], YELLOW)
        canvas.fill(31, row, 22, code, YELLOW)
        canvas.put(53, row, [0xDB], YELLOW)
    labels = [(33, "   PIXEL ARTIST   "), (32, "      TRACKER       "), (32, "       SYSOP        "),
              (33, "       QUIT       ")]
    for i, (column, label) in enumerate(labels):
        row = 2 + i
        canvas.put(30, row, [0xDB], YELLOW)
        canvas.put(53, row, [0xDB], YELLOW)
        canvas.fill(32, row, 20, 0x20, 0x3B)
        canvas.put(column, row, label, 0x3B)
    for column, row, code in ((32, 2, 0xD7), (51, 2, 0xD6), (32, 5, 0xD8), (51, 5, 0xD5)):
        canvas.put(column, row, [code], 0x03)
    for row, length in ((3, 20), (4, 24)):
        canvas.fill(29 - length, row, length, 0xDC, BROWN)
        canvas.fill(55, row, length, 0xDC, BROWN)
    return canvas


def closing():
    canvas = Canvas(22)
    logo(canvas, 3, 14)
    return canvas


def pictures():
    yield "title.ans", "lumen drift title", title()
    yield "header.ans", "lumen drift header", header()
    yield "menu.ans", "position menu", menu()
    for file, name, height, texts, fields in PAGES:
        yield file, name, page(name, height, texts, fields)
    yield "closing.ans", "lumen drift closing", closing()


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "kits", "example")
    os.makedirs(out_dir, exist_ok=True)
    for file, sauce_title, canvas in pictures():
        with open(os.path.join(out_dir, file), "wb") as f:
            f.write(ansi_file(canvas, sauce_title, author="quill", group="lumen drift", date="19970602"))


if __name__ == "__main__":
    main()

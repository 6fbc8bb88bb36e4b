#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the thirteen screen images of the application generator as ANSI art with SAUCE records.

    python3 tools/artgen/artgen.py [output directory, default kits/vask]

The .ans files it writes are the sources the build compiles (tools/artc); they can be edited further
in any ANSI editor, or regenerated from here.
"""

import os
import sys

sys.dont_write_bytecode = True

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import logos  # noqa: E402
import menu  # noqa: E402
import pages  # noqa: E402
from canvas import ansi_file  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def pictures():
    catalogue = pages.read_catalogue()
    yield "title.ans", "vask application generator title", logos.title()
    yield "header.ans", "vask application generator header", logos.header()
    yield "menu.ans", "position menu", menu.menu()
    for file, sauce_title, title, height, first, last, texts in pages.PAGES:
        yield file, sauce_title, pages.page(catalogue, title, height, first, last, texts)
    yield "closing.ans", "vask application generator closing", logos.closing()


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "kits", "vask")
    os.makedirs(out_dir, exist_ok=True)
    for file, sauce_title, canvas in pictures():
        with open(os.path.join(out_dir, file), "wb") as f:
            f.write(ansi_file(canvas, sauce_title))


if __name__ == "__main__":
    main()

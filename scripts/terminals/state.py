#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs inside a terminal emulator: asks it for its 16 palette entries, its cursor column and (unless
# --no-modes) whether the alternate screen and the cursor are on, and writes the answers as JSON.
import json
import os
import re
import select
import sys
import termios
import time
import tty


def ask(fd, query, until, timeout=3.0):
    os.write(fd, query)
    data = b""
    end = time.monotonic() + timeout
    while time.monotonic() < end and not re.search(until, data):
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            data += os.read(fd, 4096)
    return data


def main():
    out = sys.argv[1]
    modes = "--no-modes" not in sys.argv
    fd = os.open("/dev/tty", os.O_RDWR)
    saved = termios.tcgetattr(fd)
    tty.setraw(fd)
    try:
        query = b"".join(b"\x1b]4;%d;?\x1b\\" % n for n in range(16)) + b"\x1b[6n"
        if modes:
            query += b"\x1b[?1049$p\x1b[?25$p"
        data = ask(fd, query + b"\x1b[c", rb"\x1b\[\?[0-9;]*c")
    finally:
        termios.tcsetattr(fd, termios.TCSANOW, saved)
    text = data.decode("latin-1")
    palette = {}
    for n, colour in re.findall(r"\x1b\]4;(\d+);([^\x07\x1b]*)", text):
        palette[n] = colour
    state = {"palette": palette}
    m = re.search(r"\x1b\[(\d+);(\d+)R", text)
    state["column"] = int(m.group(2)) if m else None
    for mode in ("1049", "25"):
        m = re.search(r"\x1b\[\?" + mode + r";(\d)\$y", text)
        state["mode" + mode] = int(m.group(1)) if m else None
    with open(out, "w") as f:
        json.dump(state, f)


main()

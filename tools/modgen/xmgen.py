#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the example kit's music: a short FastTracker 2 module (XM), every sample computed here.

    python3 tools/modgen/xmgen.py [output file, default kits/example/drift.xm]

Two instruments (a soft square lead and a saw bass, both looped), four channels, two patterns of 32
rows played in a loop. The bytes depend on nothing but this file.
"""

import math
import os
import struct
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ROWS = 32
CHANNELS = 4


def text(s, size):
    return s.encode("ascii")[:size].ljust(size, b"\0")


def sample(kind, period=64, cycles=8):
    """One looped waveform, 8-bit signed, delta-encoded as XM stores it."""
    values = []
    for i in range(period * cycles):
        t = (i % period) / period
        if kind == "square":
            v = 40 if t < 0.5 else -40
        else:
            v = int(round(90 * (2 * t - 1)))
        values.append(v)
    deltas, last = bytearray(), 0
    for v in values:
        deltas.append((v - last) & 0xFF)
        last = v
    return bytes(deltas)


def instrument(name, data, volume, relative_note):
    header = struct.pack("<I", 263) + text(name, 22) + bytes([0]) + struct.pack("<H", 1)
    header += struct.pack("<I", 40) + bytes(96)                       # sample header size, keymap
    header += bytes(48) + bytes(48)                                   # envelopes, unused
    header += bytes([0, 0, 0, 0, 0, 0, 0, 0, 0, 0])                   # points, sustain, loops, types
    header += bytes([0, 0, 0, 0]) + struct.pack("<H", 0x400) + bytes(22)  # vibrato, fadeout, reserved
    assert len(header) == 263
    loop = struct.pack("<III", len(data), 0, len(data))
    sample_header = loop + bytes([volume, 0, 1, 0x80, relative_note & 0xFF, 0]) + text(name, 22)
    return header + sample_header + data


NOTE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def note(name):
    """'A-4' -> XM note number (C-0 is 1)."""
    return NOTE[name[0]] + (1 if name[1] == "#" else 0) + 12 * int(name[2]) + 1


def pattern(lead, bass):
    cells = bytearray()
    for row in range(ROWS):
        for channel in range(CHANNELS):
            cell = b"\x80"  # nothing in this cell (packed, no fields)
            if channel == 0 and lead[row]:
                cell = bytes([0x83, note(lead[row]), 1])
            elif channel == 1 and row % 4 == 0 and bass[row // 4]:
                cell = bytes([0x83, note(bass[row // 4]), 2])
            cells += cell
    return struct.pack("<IBHH", 9, 0, ROWS, len(cells)) + bytes(cells)


def song():
    lead_a = ["A-4", None, "C-5", None, "E-5", None, "D-5", "C-5"] * 2 + \
             ["G-4", None, "B-4", None, "D-5", None, "C-5", "B-4"] * 2
    lead_b = ["F-4", None, "A-4", None, "C-5", None, "B-4", "A-4"] * 2 + \
             ["E-4", None, "G#4", None, "B-4", None, None, None] * 2
    bass_a = ["A-2", "A-2", "A-2", "A-2", "G-2", "G-2", "G-2", "G-2"]
    bass_b = ["F-2", "F-2", "F-2", "F-2", "E-2", "E-2", "E-2", "E-2"]
    orders = [0, 0, 1, 1]
    header = b"Extended Module: " + text("lumen drift", 20) + b"\x1a" + text("vaskapp xmgen", 20)
    header += struct.pack("<H", 0x0104)
    body = struct.pack("<IHHHHHHHH", 276, len(orders), 0, CHANNELS, 2, 2, 1, 6, 118)
    body += bytes(orders).ljust(256, b"\0")
    patterns = pattern(lead_a, bass_a) + pattern(lead_b, bass_b)
    instruments = instrument("square lead", sample("square"), 36, 0) + instrument("saw bass", sample("saw"), 48, 0)
    return header + body + patterns + instruments


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "kits", "example", "drift.xm")
    with open(out, "wb") as f:
        f.write(song())


if __name__ == "__main__":
    main()

# SPDX-License-Identifier: GPL-2.0-or-later
"""An 80-column grid of PC text cells and its encoding as ANSI art with a SAUCE record."""

import struct

WIDTH = 80
DEFAULT = (0x20, 0x07)  # what an unwritten cell compiles to

# PC colour number (blue, green, red bits) to ANSI colour number (red, green, blue bits).
ANSI_COLOUR = [0, 4, 2, 6, 1, 5, 3, 7]


class Canvas:
    def __init__(self, height):
        self.height = height
        self.cells = [[DEFAULT] * WIDTH for _ in range(height)]

    def put(self, column, row, text, attribute):
        """Writes text (str of CP437 code points below 0x80, or a list of byte values) from (column, row), 1-based."""
        codes = [ord(c) for c in text] if isinstance(text, str) else list(text)
        for i, code in enumerate(codes):
            if not 0x20 <= code <= 0xFF:
                raise ValueError(f"code {code:#x} cannot stand in the art as a character")
            c = column + i
            if not (1 <= c <= WIDTH and 1 <= row <= self.height):
                raise ValueError(f"cell ({c},{row}) outside the {WIDTH}x{self.height} picture")
            self.cells[row - 1][c - 1] = (code, attribute)

    def fill(self, column, row, count, code, attribute):
        self.put(column, row, [code] * count, attribute)

    def paint(self, column, row, attribute):
        """Changes only the attribute of one cell."""
        code, _ = self.cells[row - 1][column - 1]
        self.cells[row - 1][column - 1] = (code, attribute)

    def at(self, column, row):
        return self.cells[row - 1][column - 1]


def _sgr(state, attribute):
    """The escape sequence that brings the pen from state to attribute ('' if none is needed)."""
    fg, bg = ANSI_COLOUR[attribute & 7], ANSI_COLOUR[(attribute >> 4) & 7]
    bold, blink = bool(attribute & 0x08), bool(attribute & 0x80)
    if state is not None and state == attribute:
        return ""
    params = []
    if state is None or (state & 0x08 and not bold) or (state & 0x80 and not blink):
        params.append("0")
        state = 0x07
    if bold and not state & 0x08:
        params.append("1")
    if blink and not state & 0x80:
        params.append("5")
    if fg != ANSI_COLOUR[state & 7]:
        params.append(str(30 + fg))
    if bg != ANSI_COLOUR[(state >> 4) & 7]:
        params.append(str(40 + bg))
    return "\x1b[" + ";".join(params) + "m" if params else ""


def encode(canvas):
    """ANSI bytes of the canvas: full rows wrap by themselves, shorter rows end in CR LF."""
    out = bytearray(b"\x1b[0m")
    state = 0x07
    for r, row in enumerate(canvas.cells):
        used = WIDTH
        while used > 0 and row[used - 1] == DEFAULT:
            used -= 1
        for code, attribute in row[:used]:
            out += _sgr(state, attribute).encode("ascii")
            state = attribute
            out.append(code)
        if used < WIDTH and r < canvas.height - 1:
            out += b"\r\n"
    return bytes(out)


def sauce(title, author, group, date, file_size, lines):
    record = b"SAUCE00"
    record += title.encode("cp437").ljust(35)[:35]
    record += author.encode("cp437").ljust(20)[:20]
    record += group.encode("cp437").ljust(20)[:20]
    record += date.encode("ascii")
    record += struct.pack("<IBBHHHHBB", file_size, 1, 1, WIDTH, lines, 0, 0, 0, 0x04)  # 0x04: 9-pixel letters
    record += b"IBM VGA".ljust(22, b"\0")
    assert len(record) == 128
    return record


def ansi_file(canvas, title, author="marrowby", group="vask", date="19970314"):
    body = encode(canvas)
    return body + b"\x1a" + sauce(title, author, group, date, len(body), canvas.height)

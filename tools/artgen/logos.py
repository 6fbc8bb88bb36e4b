# SPDX-License-Identifier: GPL-2.0-or-later
"""The title picture, the header logo and the closing picture.

The logos are drawn as pixel shapes (letters.py) and shaded here: a colour ramp down the letters
made of solid cells, half blocks and the three shades, and a dark drop shadow.
"""

from canvas import Canvas
from letters import shifted, word

BLACK, BLUE, CYAN, LIGHT_GREY = 0x00, 0x01, 0x03, 0x07
DARK_GREY, LIGHT_BLUE, LIGHT_CYAN, WHITE = 0x08, 0x09, 0x0B, 0x0F

FULL, UPPER, LOWER = 0xDB, 0xDF, 0xDC
LIGHT, MEDIUM, DARK = 0xB0, 0xB1, 0xB2

BOARDS = (("Dead Pixel Alley", "313.555.0142"), ("The Rusted Modem", "248.555.0199"))
CONTACT_HANDLE = "marrowby"
CONTACT_ADDRESS = "marrowby@vask.example"


def solid(colour):
    return ("solid", colour)


def shade(code, fg, bg):
    """A shade cell: code 0xB0-0xB2 in fg on bg (bg 0-7, no blink)."""
    assert bg < 8
    return ("shade", code, fg, bg)


def split(top, bottom):
    """A cell whose upper half is top and lower half bottom; one of them must be 0-7."""
    assert top < 8 or bottom < 8
    return ("split", top, bottom)


def _half(tone, upper):
    """The colour of a tone in a cell that only half belongs to the shape."""
    if tone[0] == "solid":
        return tone[1]
    if tone[0] == "split":
        return tone[1] if upper else tone[2]
    _, code, fg, bg = tone
    return bg if code == LIGHT else fg


def _cell(tone, top, bottom):
    """Character and attribute of a cell of tone whose upper and lower halves are shape (True), shadow
    (the shadow's tone) or empty (None)."""
    if top is True and bottom is True:
        if tone[0] == "shade":
            _, code, fg, bg = tone
            return code, bg << 4 | fg
        if tone[0] == "split":
            upper, lower = tone[1], tone[2]
            return (UPPER, lower << 4 | upper) if lower < 8 else (LOWER, upper << 4 | lower)
        return FULL, tone[1]
    if top is True:
        return UPPER, _half(tone, True)
    if bottom is True:
        return LOWER, _half(tone, False)
    if top is not None and top == bottom:
        return _cell(top, True, True)
    if top is not None:
        return UPPER, _half(top, True)
    if bottom is not None:
        return LOWER, _half(bottom, False)
    return None


def blocks(canvas, pixels, column, row, ramp, shadow=None, shadow_tone=None):
    """Draws pixels (x columns, y half rows from (column, row)); the cells of text row r of the shape
    take the tone ramp[r]. Shadow pixels, drawn where the shape leaves room, take shadow_tone."""
    shadow = shadow or set()
    every = pixels | shadow
    width = max(x for x, _ in every) + 1
    height = max(y for _, y in every) + 1
    for cy in range((height + 1) // 2):
        for x in range(width):
            halves = []
            for y in (2 * cy, 2 * cy + 1):
                if (x, y) in pixels:
                    halves.append(True)
                elif (x, y) in shadow:
                    halves.append(shadow_tone)
                else:
                    halves.append(None)
            cell = _cell(ramp[min(cy, len(ramp) - 1)], *halves)
            if cell is not None:
                canvas.put(column + x, row + cy, [cell[0]], cell[1])


def fade_bar(canvas, row, first, last, code, colours):
    """A horizontal bar from first to last whose ends fade out through the given colours."""
    ends = [(LIGHT, colours[-1]), (MEDIUM, colours[-1])] + [(code, c) for c in reversed(colours)]
    n = last - first + 1
    for i in range(n):
        k = min(i, n - 1 - i)
        char, colour = ends[k] if k < len(ends) else (code, colours[0])
        canvas.put(first + i, row, [char], colour)


# --- title -------------------------------------------------------------------------------------

TITLE_RULE = [0xC4, 0xC4, 0xC4, ord("-"), 0xC4, ord("-"), ord("-"), 0xC4]


def rule(canvas, row):
    for c in range(1, 81):
        canvas.put(c, row, [TITLE_RULE[(c - 1) % len(TITLE_RULE)]], DARK_GREY)
    canvas.put(37, row, " vask ", DARK_GREY)


TITLE_FACE = [WHITE, WHITE, WHITE, LIGHT_GREY, LIGHT_GREY, LIGHT_GREY, DARK_GREY, DARK_GREY]


def ascii_logo(canvas, pixels, column, row, faces, shadow_chars):
    """Draws pixels one per cell as '$', coloured by row, with an outline below and to the right."""
    def on(x, y):
        return (x, y) in pixels
    for x, y in sorted(pixels):
        canvas.put(column + x, row + y, "$", faces[y])
    for x, y in sorted(shifted(pixels, 1, 1) - pixels):
        left, up = on(x - 1, y), on(x, y - 1)
        if left and up:
            ch = shadow_chars["corner"]
        elif left:
            ch = shadow_chars["side"]
        elif up:
            ch = shadow_chars["under"]
        else:
            ch = shadow_chars["tip"]
        canvas.put(column + x, row + y, ch, DARK_GREY)


def title():
    canvas = Canvas(11)
    rule(canvas, 1)
    rule(canvas, 11)
    pixels, width = word("vask", 15, 8, 4, 2, 2, 3)
    ascii_logo(canvas, pixels, 6, 2, TITLE_FACE, {"corner": "|", "side": "|", "under": "_", "tip": "/"})
    return canvas


# --- header ------------------------------------------------------------------------------------

HEADER_RAMP = [
    solid(WHITE),
    shade(DARK, WHITE, LIGHT_GREY),
    shade(LIGHT, WHITE, LIGHT_GREY),
    solid(LIGHT_GREY),
    split(LIGHT_GREY, LIGHT_CYAN),
    shade(DARK, LIGHT_CYAN, CYAN),
    shade(MEDIUM, LIGHT_CYAN, CYAN),
    shade(LIGHT, LIGHT_CYAN, CYAN),
    solid(CYAN),
]


def header():
    canvas = Canvas(12)
    pixels, width = word("vask", 15, 18, 4, 4, 3, 3)
    left = 1 + (80 - width) // 2
    blocks(canvas, pixels, left, 1, HEADER_RAMP, shifted(pixels, 1, 2) - pixels, shade(MEDIUM, DARK_GREY, BLACK))
    fade_bar(canvas, 11, 3, 78, UPPER, [CYAN, DARK_GREY])
    canvas.put(21, 12, "application generator by marrowby of vask", CYAN)
    return canvas


# --- closing -----------------------------------------------------------------------------------


CLOSING_RAMP = [
    solid(WHITE),
    shade(DARK, WHITE, LIGHT_GREY),
    shade(LIGHT, WHITE, LIGHT_GREY),
    solid(LIGHT_GREY),
    split(LIGHT_GREY, LIGHT_BLUE),
    solid(LIGHT_BLUE),
    shade(DARK, LIGHT_BLUE, BLUE),
    shade(MEDIUM, LIGHT_BLUE, BLUE),
    solid(BLUE),
]


def closing():
    canvas = Canvas(22)
    # "va" over "sk" between columns 17 and 65; the upper line's shadow falls behind the lower one
    upper, _ = word("va", 22, 17, 5, 4, 4, 4)
    lower, _ = word("sk", 22, 17, 5, 4, 4, 4)
    pixels = upper | shifted(lower, 0, 18)
    blocks(canvas, pixels, 17, 1, CLOSING_RAMP * 2, shifted(pixels, 1, 2) - pixels, shade(MEDIUM, DARK_GREY, BLACK))
    canvas.put(4, 20, "now that your all done u/l your application and examples of your work to", WHITE)
    (b1, n1), (b2, n2) = BOARDS
    canvas.put(4, 21, f"1. {b1} {n1} or {b2} {n2}", WHITE)
    canvas.put(4, 22, f"2. mail it to {CONTACT_HANDLE} at {CONTACT_ADDRESS}  3. dcc it to {CONTACT_HANDLE} on irc",
               WHITE)
    return canvas

# SPDX-License-Identifier: GPL-2.0-or-later
"""The nine question pages: border, title, on-screen questions, answer fields and the key legend.

Field geometry is the default kit's (CATALOGUE below): the kit finds the fields in the pictures.
"""

import re

from canvas import Canvas

PAGE_TOP_ROW = 14
BORDER = 0x0B
TITLE = 0x0F
QUESTION_FIRST = 0x0B
QUESTION_REST = 0x03
BRACKET = 0x0B
DOT = 0x03
LEGEND = 0x0F
MIDDLE_DOT = 0xFA
HIDDEN_BLANK = 0xFF

# (file, SAUCE title, page title, height, first record, last record,
#  [(screen row, column, on-screen text, code of the blank before its field)])
PAGES = [
    ("artist.ans", "artist application", "artist application", 10, 1, 6, [
        (15, 3, "what kind of medium do you use? (ansi,vga,etc)", 0x20),
        (16, 3, "how would you describe your style? (2 lines)", None),
        (19, 3, "how long do you generally spend on one pic?", 0x20),
        (20, 3, "how many quality pics can you provide for a pack?", 0x20),
        (21, 3, "on a scale of 1..10 (1=worst,10=best), rate yourself", 0x20),
    ]),
    ("musician.ans", "musician application", "musician application", 10, 7, 13, [
        (15, 3, "what do you usually compose (MOD,S3M,MTM,etc)?", 0x20),
        (16, 3, "explain the style of music you compose in (2 lines)", None),
        (19, 3, "what program do you use to make your music?", 0x20),
        (20, 3, "do you create your own samples?", 0x20),
        (20, 43, "do you rip samples?", HIDDEN_BLANK),
        (21, 3, "how long are your pieces?", 0x20),
    ]),
    ("programmer.ans", "programmer application", "programmer application", 10, 14, 20, [
        (15, 3, "what languages do you use?", 0x20),
        (16, 3, "do you program in VGA/Graphics or Text mode?", 0x20),
        (17, 3, "how long have you been programming?", 0x20),
        (18, 3, "do you rip other source code?", 0x20),
        (18, 40, "do you create your own libraries?", 0x20),
        (19, 3, "how many lines are your programs?", 0x20),
        (20, 3, "do you code intro/demos/app-gens/viewers?", None),
    ]),
    ("literature.ans", "literature application", "literature application", 10, 21, 26, [
        (15, 3, "where do you get your inspiration?", None),
        (18, 3, "do you accompany your lits with graphics?", HIDDEN_BLANK),
        (18, 52, "color", 0x20),
        (19, 3, "explain the style that you write in", None),
    ]),
    ("modder.ans", "bbs modder application", "bbs modder application", 10, 27, 31, [
        (15, 3, "what bbs softwares can you mod?", None),
        (17, 3, "do you code your own mods, or do you use internal commands?", 0x20),
        (18, 3, "do you need anyone to draw ansi for you?", 0x20),
        (19, 3, "give some examples of your mods", None),
    ]),
    ("courier.ans", "courier application", "courier application", 6, 32, 34, [
        (15, 3, "where can you courier to?", 0x20),
        (16, 3, "do you have internet ftp or www access?", 0x20),
        (17, 3, "how many sites could you hit in a day?", 0x20),
    ]),
    ("distribution.ans", "distribution site application", "distribution site application", 9, 35, 45, [
        (15, 3, "board name", 0x20),
        (16, 3, "sysop", 0x20),
        (16, 42, "number", 0x20),
        (17, 3, "location", 0x20),
        (17, 42, "meggage", 0x20),
        (18, 3, "modem", 0x20),
        (18, 42, "nodes", 0x20),
        (18, 55, "# users", 0x20),
        (19, 3, "networks", 0x20),
        (20, 3, "software", 0x20),
        (20, 42, "been running", 0x20),
    ]),
    ("generalinfo.ans", "general information", "general information", 7, 46, 52, [
        (15, 3, "handle", 0x20),
        (15, 40, "real name", 0x20),
        (16, 3, "location", 0x20),
        (16, 40, "irc nick", 0x20),
        (17, 3, "phone #", 0x20),
        (17, 40, "age", 0x20),
        (18, 3, "inet email address", 0x20),
    ]),
    ("essay.ans", "essay", "essay", 10, 53, 59, []),
]


# The default kit's answer fields, records 1-59: (column, screen row, length). The kit finds them in
# the pictures again ("(" dots ")"), so they must stay exactly here.
CATALOGUE = [
    (51, 15, 27), (4, 17, 74), (4, 18, 74), (48, 19, 30), (54, 20, 24), (57, 21, 2), (51, 15, 27),
    (4, 17, 74), (4, 18, 74), (48, 19, 30), (36, 20, 3), (64, 20, 3), (30, 21, 48), (31, 15, 47),
    (49, 16, 29), (40, 17, 38), (34, 18, 3), (75, 18, 3), (38, 19, 40), (4, 21, 74), (4, 16, 74),
    (4, 17, 74), (46, 18, 3), (59, 18, 3), (4, 20, 74), (4, 21, 74), (4, 16, 74), (64, 17, 14), (45, 18, 33),
    (4, 20, 74), (4, 21, 74), (30, 15, 48), (44, 16, 34), (43, 17, 35), (15, 15, 63), (10, 16, 30),
    (50, 16, 28), (13, 17, 27), (51, 17, 27), (10, 18, 30), (49, 18, 4), (64, 18, 14), (13, 19, 65),
    (13, 20, 27), (56, 20, 22), (11, 15, 27), (51, 15, 27), (13, 16, 25), (50, 16, 28), (12, 17, 26),
    (45, 17, 3), (23, 18, 55), (4, 15, 74), (4, 16, 74), (4, 17, 74), (4, 18, 74), (4, 19, 74), (4, 20, 74),
    (4, 21, 74),
]


def read_catalogue():
    """Record number -> (column, row, maxLength)."""
    return {n + 1: geometry for n, geometry in enumerate(CATALOGUE)}


def top_border(canvas, title):
    canvas.put(1, 1, [0xDC], BORDER)
    canvas.fill(2, 1, 78, 0xDF, BORDER)
    label = " " + title + " "
    canvas.put(1 + (80 - len(label)) // 2, 1, label, TITLE)
    canvas.put(80, 1, [0xDC], BORDER)


def legend(canvas, row):
    canvas.fill(1, row, 80, 0x20, LEGEND)
    canvas.put(19, row, [0xD4], LEGEND)
    canvas.put(20, row, " to save answers", LEGEND)
    canvas.put(41, row, [0xCF, 0xD0, 0xD1, 0xD2, 0xD3], LEGEND)
    canvas.put(46, row, " to abort answers", LEGEND)


def question(canvas, column, row, text):
    canvas.put(column, row, text[0], QUESTION_FIRST)
    canvas.put(column + 1, row, text[1:], QUESTION_REST)


def field(canvas, column, row, length):
    canvas.put(column - 1, row, "(", BRACKET)
    canvas.fill(column, row, length, MIDDLE_DOT, DOT)
    canvas.put(column + length, row, ")", BRACKET)


def page(catalogue, title, height, first, last, texts):
    canvas = Canvas(height)
    top_border(canvas, title)
    for r in range(2, height - 1):
        canvas.put(1, r, [0xDB], BORDER)
        canvas.put(80, r, [0xDB], BORDER)
    canvas.put(1, height - 1, [0xDF], BORDER)
    canvas.fill(2, height - 1, 78, 0xDC, BORDER)
    canvas.put(80, height - 1, [0xDF], BORDER)
    legend(canvas, height)
    for screen_row, column, text, blank in texts:
        row = screen_row - PAGE_TOP_ROW + 1
        question(canvas, column, row, text)
        if blank is not None:
            canvas.put(column + len(text), row, [blank], QUESTION_REST)
            follows = [n for n in range(first, last + 1) if catalogue[n][:2] == (column + len(text) + 2, screen_row)]
            if not follows:
                raise SystemExit(f"no field follows '{text}' after one blank")
    for number in range(first, last + 1):
        column, screen_row, length = catalogue[number]
        row = screen_row - PAGE_TOP_ROW + 1
        if not (2 <= row <= height - 2 and column >= 3 and column + length <= 79):
            raise SystemExit(f"record {number} does not fit inside the page '{title}'")
        if canvas.at(column - 1, row) != (0x20, 0x07):
            raise SystemExit(f"record {number}: field overlaps the text on its row")
        field(canvas, column, row, length)
    return canvas

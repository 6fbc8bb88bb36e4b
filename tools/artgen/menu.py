# SPDX-License-Identifier: GPL-2.0-or-later
"""The position menu's picture: frame, cyan panel with the eight labels, curved corners, side bars."""

from canvas import Canvas

PAGE_TOP_ROW = 14
FRAME = 0x0B
LABEL = 0x3B
QUIT_BLANK = 0x33
CORNER = 0x03
CYAN, LIGHT_CYAN = 0x03, 0x0B
GAP = None  # a run of cells left empty

# The menu table's labels: (column, screen row, label).
LABELS = [
    (33, 15, "      ARTIST      "),
    (32, 16, "      MUSICIAN      "),
    (32, 17, "     PROGRAMMER     "),
    (32, 18, "    WRITER (LIT)    "),
    (32, 19, "     BBS MODDER     "),
    (32, 20, "     COURIERING     "),
    (32, 21, "    DISTRIBUTION    "),
    (33, 22, "       QUIT       "),
]

# Side bars on screen rows 16-20, drawn outward from the frame: per row a list of
# (length from the frame, character, attribute) runs, nearest the frame first; they taper and fade
# away from the panel like the trails of something moving through it.
BARS = {
    16: [(3, 0xDC, LIGHT_CYAN), (9, 0xDC, CYAN), (3, GAP, 0), (5, 0xDC, CYAN), (2, GAP, 0), (2, 0xDC, CYAN)],
    17: [(5, 0xDB, LIGHT_CYAN), (12, 0xDB, CYAN), (2, 0xB2, CYAN), (2, GAP, 0), (3, 0xB2, CYAN)],
    18: [(8, 0xDB, LIGHT_CYAN), (14, 0xDB, CYAN), (3, 0xB2, CYAN), (1, GAP, 0), (2, 0xB2, CYAN)],
    19: [(5, 0xDB, LIGHT_CYAN), (12, 0xDB, CYAN), (2, 0xB2, CYAN), (2, GAP, 0), (3, 0xB2, CYAN)],
    20: [(3, 0xDC, LIGHT_CYAN), (9, 0xDC, CYAN), (3, GAP, 0), (5, 0xDC, CYAN), (2, GAP, 0), (2, 0xDC, CYAN)],
}


def row_of(screen_row):
    return screen_row - PAGE_TOP_ROW + 1


def bars(canvas):
    for screen_row, runs in BARS.items():
        row = row_of(screen_row)
        left, right = 28, 55  # the cells next to the frame, one blank away from it
        for length, code, attribute in runs:
            length_left = min(length, left)
            if code == GAP:
                left -= length_left
                right += min(length, 80 - right + 1)
                continue
            if length_left > 0:
                canvas.fill(left - length_left + 1, row, length_left, code, attribute)
                left -= length_left
            length_right = min(length, 80 - right + 1)
            if length_right > 0:
                canvas.fill(right, row, length_right, code, attribute)
                right += length_right


def menu():
    canvas = Canvas(10)
    top, bottom = row_of(14), row_of(23)
    for row, code in ((top, 0xDF), (bottom, 0xDC)):
        canvas.put(30, row, [0xDB], FRAME)
        canvas.fill(31, row, 22, code, FRAME)
        canvas.put(53, row, [0xDB], FRAME)
    for screen_row in range(15, 23):
        canvas.put(30, row_of(screen_row), [0xDB], FRAME)
        canvas.put(53, row_of(screen_row), [0xDB], FRAME)
        canvas.fill(32, row_of(screen_row), 20, 0x20, LABEL)
    for column, screen_row, label in LABELS:
        canvas.put(column, row_of(screen_row), label, LABEL)
    quit_column, quit_row, quit_label = LABELS[7]
    for i, c in enumerate(quit_label):
        if c == " ":
            canvas.paint(quit_column + i, row_of(quit_row), QUIT_BLANK)
    for column, screen_row, code in ((32, 15, 0xD7), (51, 15, 0xD6), (32, 22, 0xD8), (51, 22, 0xD5)):
        canvas.put(column, row_of(screen_row), [code], CORNER)
    bars(canvas)
    return canvas

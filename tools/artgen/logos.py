"""The title picture, the header logo and the closing picture."""

from canvas import Canvas

DARK_GREY, LIGHT_GREY, WHITE = 0x08, 0x07, 0x0F
CYAN, LIGHT_CYAN = 0x03, 0x0B
BLUE, LIGHT_BLUE = 0x01, 0x09

BOARDS = (("Dead Pixel Alley", "313.555.0142"), ("The Rusted Modem", "248.555.0199"))
CONTACT_HANDLE = "marrowby"
CONTACT_ADDRESS = "marrowby@vask.example"


def rule(canvas, row):
    pattern = [0xC4, 0xC4, 0xC4, ord("-"), 0xC4, ord("-"), ord("-"), 0xC4]
    for c in range(1, 81):
        canvas.put(c, row, [pattern[(c - 1) % len(pattern)]], DARK_GREY)
    canvas.put(37, row, " vask ", DARK_GREY)


def title():
    canvas = Canvas(11)
    rule(canvas, 1)
    rule(canvas, 11)
    canvas.put(6, 6, "$" * 70, WHITE)
    return canvas


def header():
    canvas = Canvas(12)
    canvas.fill(21, 5, 41, 0xDB, LIGHT_CYAN)
    canvas.put(21, 12, "application generator by marrowby of vask", CYAN)
    return canvas


def closing():
    canvas = Canvas(22)
    canvas.fill(17, 10, 49, 0xDB, WHITE)
    canvas.put(4, 20, "now that your all done u/l your application and examples of your work to", WHITE)
    (b1, n1), (b2, n2) = BOARDS
    canvas.put(4, 21, f"1. {b1} {n1} or {b2} {n2}", WHITE)
    canvas.put(4, 22, f"2. mail it to {CONTACT_HANDLE} at {CONTACT_ADDRESS}  3. dcc it to {CONTACT_HANDLE} on irc",
               WHITE)
    return canvas

#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The door in a real BBS client on its own X server: vaskapp as a telnet server of its own (under
systemd-socket-activate), the whole interview typed into the client's window with xdotool, and at
every key wait the window's picture read back cell by cell (8-pixel-wide cells, the window's lines as
SyncTERM blends them from its mode's lines) and compared with the headless page: the glyph through the
font the client shows (its own code page font, or the one the door uploaded) and both colours.

    real_client_test.py syncterm VERSION ROWS [PICTURE]    ROWS: 25 (-c), 24 (its default), 28 (-l28)
    real_client_test.py putty [PICTURE]
    real_client_test.py xterm

xterm runs Debian's telnet in an 80x25 window under a UTF-8 locale (it decodes UTF-8, which the door
finds out); its screen is read back as text (xterm's print-immediate) and compared character by
character with the page at every key wait.

PuTTY runs in its default 80x24 window at its defaults (UTF-8, which the door finds out); its font
is an X server font, not one we hold, so each cell is read for its colours (every pixel the page's
background or foreground as PuTTY's palette shows it, a blank only background) and its glyph by
consistency: one character always the same picture, different characters different
ones (a client showing every code page byte as the same box fails).

SyncTERM is built once per build tree from the source trees in VASK_ORACLES_DIR (build-syncterm.sh).
PICTURE: a PNG of the client's window on the first page with the door's key caps. Exit 77 (skipped)
when Xvfb, xdotool, xwd or the oracles are missing."""
import contextlib
import fcntl
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_harness as h  # noqa: E402

# The whole interview, the handle typed with the editing keys each client sends in its own form
# (SyncTERM's End, Insert and Delete; PuTTY's): a key taken wrongly changes the file.
FULL_KEYS = h.data_path("door", "editing_full.keys")
GOLDEN = h.data_path("e2e", "full.app")
XDOTOOL_KEYS = {"Enter": "Return", "Esc": "Escape", "BS": "BackSpace", "Tab": "Tab", "Space": "space",
                "F1": "F1", "F10": "F10", "Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right",
                "Home": "Home", "End": "End", "Ins": "Insert", "Del": "Delete"}


def skip(why):
    print(f"skipped: {why}")
    sys.exit(77)


# -- SyncTERM, built once per build tree

def syncterm(version):
    oracles = os.environ.get("VASK_ORACLES_DIR", "")
    script = os.path.join(oracles, "build-syncterm.sh")
    tarball = os.path.join(oracles, f"syncterm-{version}-src.tar.xz")
    if not (os.path.isfile(script) and os.path.isfile(tarball)):
        skip(f"no SyncTERM {version} sources in '{oracles}'")
    dest = os.path.join(h.BUILD, "oracles")
    os.makedirs(dest, exist_ok=True)
    program = os.path.join(dest, f"syncterm-{version}")
    font = os.path.join(dest, f"syncterm-{version}-cp437.fonts")
    # Tests of both versions and modes may start at once: one builds, the others wait for it.
    with open(os.path.join(dest, f"syncterm-{version}.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(program):
            run = subprocess.run([script, version, dest], capture_output=True, text=True)
            if run.returncode != 0:
                raise AssertionError(f"SyncTERM {version} did not build:\n{run.stdout}{run.stderr}")
        if not os.path.exists(font):
            with open(font, "wb") as f:
                f.write(b"".join(syncterm_fonts(tarball)))
    data = h.read(font)
    return program, {16: data[:4096], 14: data[4096:4096 + 3584], 8: data[4096 + 3584:]}


def syncterm_fonts(tarball):
    """SyncTERM's own code page 437 font in its three heights (8x16, 8x14, 8x8), from its sources."""
    text = subprocess.run(["tar", "-xJOf", tarball, "--wildcards", "*/src/conio/allfonts.c"],
                          capture_output=True, check=True).stdout.decode("latin-1")
    start = text.index("{\"", text.index("conio_fontdata[257]", text.index("#else")))
    end = text.index(", \"Codepage 437 English\"", start)
    groups = re.split(r"\n\s*,", text[start + 1:end])

    def literal(group):
        return b"".join(s.encode("latin-1").decode("unicode_escape").encode("latin-1")
                        for s in re.findall(r'"((?:[^"\\]|\\.)*)"', group))

    fonts = [literal(g) for g in groups[:3]]
    assert [len(f) for f in fonts] == [4096, 3584, 2048], [len(f) for f in fonts]
    return fonts


# -- the X server and the window's picture

class Screen:
    def __init__(self, work):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise AssertionError("Xvfb gave no display number")
            number += chunk
        os.close(read_end)
        self.env = dict(h.PLAIN_ENVIRONMENT, DISPLAY=":" + number.decode().strip(), HOME=work)
        self.window = None

    def find_window(self, name):
        def found():
            run = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", name], env=self.env, capture_output=True, text=True)
            self.window = run.stdout.split()[0] if run.stdout.split() else None
            return self.window is not None
        h.wait_until(found, 60, f"{name} window")
        # Keys go in as the X server's own (XTEST) to the focused window, as typed.
        subprocess.run(["xdotool", "windowfocus", self.window], env=self.env, check=True)

    def grab(self):
        """The window's inside as (width, height, rows of pixels as bytes B,G,R,x)."""
        data = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env, capture_output=True,
                              check=True).stdout
        fields = [int.from_bytes(data[i:i + 4], "big") for i in range(0, 100, 4)]
        header, width, height, bits, line, colours, border = (fields[0], fields[4], fields[5], fields[11],
                                                              fields[12], fields[19], fields[24])
        assert bits == 32, f"{bits} bits per pixel"
        pixels = data[header + 12 * colours:]
        rows = [pixels[y * line + 4 * border:y * line + 4 * (width - border)] for y in range(border, height - border)]
        return width - 2 * border, height - 2 * border, rows

    def key(self, name):
        if len(name) > 2 and name[0] == "{":
            subprocess.run(["xdotool", "key", XDOTOOL_KEYS[name[1:-1]]], env=self.env,
                           check=True)
        else:
            subprocess.run(["xdotool", "type", name], env=self.env, check=True)

    def type_script(self, keys, wait_page, before_key=lambda n: None):
        """Types each key once the window shows the page of its key wait. Esc and the n that answers
        the abort question go as one quick pair (xdotool's 12 ms apart), as a caller types them."""
        n = 0
        while n < len(keys):
            wait_page(n, f"key wait {n + 1} (then {keys[n]})")
            before_key(n)
            if keys[n] == "{Esc}" and keys[n + 1:n + 2] == ["n"]:
                subprocess.run(["xdotool", "key", "Escape", "n"], env=self.env, check=True)
                n += 2
            else:
                self.key(keys[n])
                n += 1

    def picture(self, path):
        """The window's inside as a PNG."""
        width, height, rows = self.grab()
        rgb = b"".join(bytes(b for i in range(0, len(row), 4) for b in (row[i + 2], row[i + 1], row[i])) for row in rows)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        subprocess.run(["convert", "ppm:-", path], input=b"P6 %d %d 255\n" % (width, height) + rgb, check=True)

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()


# -- the window read back cell by cell

BLANKS = (0x00, 0x20, 0xFF)


def pixel(rgb):
    return bytes((rgb[2], rgb[1], rgb[0]))


def truncated(a, b):
    """C's integer division, which rounds toward zero."""
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def int16(v):
    return (v + 0x8000) % 0x10000 - 0x8000


def ycocg(p):
    b, g, r = p
    co = r - b
    tmp = (b + truncated(co, 2)) & 0xFF
    cg = g - tmp
    return (tmp + truncated(cg, 2)) & 0xFFFFFFFF, co, cg


BLENDS = {}


def blend(first, second, weight):
    """The pixel SyncTERM's scaler puts between two source lines' pixels (B, G, R bytes): both
    taken to YCoCg, mixed by the weight of the second in 65536ths, in its own integer maths."""
    key = (first, second, weight)
    if key not in BLENDS:
        (y1, co1, cg1), (y2, co2, cg2) = ycocg(first), ycocg(second)
        rest = 65535 - weight
        y = (y1 * rest + y2 * weight) // 65535
        co = truncated(co1 * rest + co2 * weight, 65535)
        cg = truncated(cg1 * rest + cg2 * weight, 65535)
        tmp = int16(y - truncated(cg, 2))
        g, b = int16(cg + tmp), int16(tmp - truncated(co, 2))
        r = int16(b + co)
        BLENDS[key] = bytes(min(255, max(0, v)) for v in (b, g, r))
    return BLENDS[key]


class Reader:
    """The cells of the client's window, as the door should have drawn them for a page.

    SyncTERM draws its mode's lines and stretches them to the window's height (400 lines of 80x25 to
    a 4:3 window of 480): each window line is one source line, or two neighbours blended by how far
    the line falls between them. A cell is read on the window lines that come from its own source
    lines, each compared with the same blend of the page's pixels."""

    def __init__(self, rows, status_line, cell_height, own_font):
        self.rows, self.cell_height, self.own_font = rows, cell_height, own_font
        self.source_lines = (rows + (1 if status_line else 0)) * cell_height
        self.cache = {}
        self.plans = {}

    def plan(self, height):
        """For each row of the window: the window lines inside its cells, and for each the two
        lines of the cell it blends (0 to cell_height - 1) and the second's weight."""
        if height not in self.plans:
            lines = []
            step = (self.source_lines << 16) // height
            for y in range(height):
                first, weight = y * step >> 16, y * step & 0xFFFF
                lines.append((first, first, 0) if weight == 0 or first >= self.source_lines - 1
                             else (first, first + 1, weight))
            rows = []
            for top in range(0, self.source_lines, self.cell_height):
                inside = [(y, a - top, b - top, w) for y, (a, b, w) in enumerate(lines)
                          if top <= a and b < top + self.cell_height]
                rows.append(([y for y, *_ in inside], tuple((a, b, w) for _, a, b, w in inside)))
            self.plans[height] = rows
        return self.plans[height]

    def view(self, page):
        """For each row of the window, the page's row it shows (None: the page's black margin)."""
        if self.rows == 24:
            last_row_used = any(page.code(c, 25) not in BLANKS or page.attribute(c, 25) & 0x70 for c in range(1, 81))
            return list(range(1, 24)) + [25 if last_row_used else 24]
        top = (self.rows - 25) // 2
        return [r - top if 1 <= r - top <= 25 else None for r in range(1, self.rows + 1)]

    def glyph(self, font, code):
        return font[code * self.cell_height:(code + 1) * self.cell_height]

    def expected(self, bitmap, fg, bg, spans):
        key = (bitmap, fg, bg, spans)
        if key not in self.cache:
            def shown(a, b, w, x):
                first = fg if bitmap[a] >> (7 - x) & 1 else bg
                second = fg if bitmap[b] >> (7 - x) & 1 else bg
                return first if first == second else blend(first, second, w)

            self.cache[key] = tuple(b"".join(shown(a, b, w, x) for x in range(8)) for a, b, w in spans)
        return self.cache[key]

    def differences(self, grab, page, varying, uploaded, skip_rows=(), limit=6):
        width, height, lines = grab
        if width != 640:
            return [f"window {width} pixels wide, not 640"]
        plan = self.plan(height)
        font = page.font if uploaded else self.own_font
        found = []
        for window_row, row in enumerate(self.view(page), 1):
            if window_row in skip_rows:
                continue
            ys, spans = plan[window_row - 1]
            labels = {} if uploaded else h.key_cap_labels(page, row) if row else {}
            for column in range(1, 81):
                cell = tuple(lines[y][(column - 1) * 32:column * 32] for y in ys)
                # The alpha byte of the grab is whatever the server keeps: only B, G, R count.
                cell = tuple(bytes(b for i, b in enumerate(c) if i % 4 != 3) for c in cell)
                problem = self.cell_problem(cell, spans, page, row, column, font, uploaded, varying, labels)
                if problem:
                    found.append(f"window row {window_row} column {column}: {problem}")
                    if len(found) >= limit:
                        return found
        return found

    def cell_problem(self, cell, spans, page, row, column, font, uploaded, varying, labels):
        blank = bytes(self.cell_height)
        if row is None:
            return self.plain_problem(cell, spans, blank, None, pixel((0, 0, 0)))
        code, attribute = page.code(column, row), page.attribute(column, row)
        if page.cursor[2] and (column - 1, row - 1) == page.cursor[:2]:
            return None  # the client's own blinking cursor covers it
        fg = None if attribute & 15 in varying else pixel(page.colours[attribute & 15])
        bg = None if (attribute >> 4) & 7 in varying else pixel(page.colours[(attribute >> 4) & 7])
        if column in labels:
            return self.plain_problem(cell, spans, self.glyph(font, ord(labels[column])), fg, bg)
        if code in BLANKS:
            return self.plain_problem(cell, spans, blank, fg, bg)
        own = self.glyph(font, code)
        if (code in page.loaded and not uploaded) or code < 0x20 or code == 0x7F:
            # A stand-in or a look-alike of the door's choosing: any glyph but the code's own picture.
            if fg and bg and cell == self.expected(own, fg, bg, spans) and own != blank:
                return f"the code page's own glyph {code:#x} for the program's"
            return self.two_colours(cell, spans, fg, bg)
        problem = self.plain_problem(cell, spans, own, fg, bg)
        if problem and attribute & 0x80:  # blinking: its off phase shows the background only
            if not self.plain_problem(cell, spans, blank, fg, bg):
                return None
        return problem and f"code {code:#x}: {problem}"

    def plain_problem(self, cell, spans, bitmap, fg, bg):
        if fg and bg and cell == self.expected(bitmap, fg, bg, spans):
            return None
        # Where both source lines agree the pixel is the glyph's or the background's own colour;
        # where they differ, the blend of the two.
        shown, mixed = {True: set(), False: set()}, []
        for (a, b, w), pixels in zip(spans, cell):
            for x in range(8):
                lit = bool(bitmap[a] >> (7 - x) & 1), bool(bitmap[b] >> (7 - x) & 1)
                if lit[0] == lit[1]:
                    shown[lit[0]].add(pixels[3 * x:3 * x + 3])
                else:
                    mixed.append((lit, w, pixels[3 * x:3 * x + 3]))
        colours = {}
        for lit, want in ((True, fg), (False, bg)):
            if len(shown[lit]) > 1 or (want and shown[lit] and not close(shown[lit], want)):
                found = ", ".join(rgb(p) for p in sorted(shown[lit]))
                return f"{'glyph' if lit else 'background'} pixels {found}, {rgb(want) if want else 'one colour'} expected"
            colours[lit] = want or next(iter(shown[lit]), None)
        if colours[True] and colours[False]:
            for (first, second), w, shade in mixed:
                want = blend(colours[first], colours[second], w)
                if not close({shade}, want):
                    return f"a pixel between two lines {rgb(shade)}, {rgb(want)} expected"
        return None

    def two_colours(self, cell, spans, fg, bg):
        for (a, b, w), pixels in zip(spans, cell):
            colours = {pixels[3 * x:3 * x + 3] for x in range(8)}
            if fg and bg:
                allowed = {fg, bg} if a == b else {fg, bg, blend(fg, bg, w), blend(bg, fg, w)}
                if any(not any(close({c}, ok) for ok in allowed) for c in colours):
                    return f"colours {', '.join(rgb(c) for c in sorted(colours))}"
            elif len(colours) > (2 if a == b else 4):
                return f"colours {', '.join(rgb(c) for c in sorted(colours))}"
        return None


def close(colours, want):
    return all(all(abs(a - b) <= 3 for a, b in zip(c, want)) for c in colours)


def rgb(p):
    return f"#{p[2]:02x}{p[1]:02x}{p[0]:02x}"


# -- PuTTY

# PuTTY's default palette, in SGR order.
PUTTY_PALETTE = [(0, 0, 0), (187, 0, 0), (0, 187, 0), (187, 187, 0), (0, 0, 187), (187, 0, 187), (0, 187, 187),
                 (187, 187, 187), (85, 85, 85), (255, 85, 85), (85, 255, 85), (255, 255, 85), (85, 85, 255),
                 (255, 85, 255), (85, 255, 255), (255, 255, 255)]
PUTTY_CELL = (6, 13)  # its default font, fixed
PUTTY_BORDER = 1


def putty_colour(colour):
    """The colour PuTTY shows for one of the page's: the door sends the nearest of the 16 standard ones."""
    nearest = min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(h.STANDARD_PALETTE[i], colour)))
    return pixel(PUTTY_PALETTE[nearest])


def putty_spills(page, column, row):
    """Whether PuTTY may draw the glyph of the page's cell a pixel beyond it: the code page glyphs
    its X font lacks (blocks, shades, box lines) come from a fallback font whose glyphs reach a
    pixel column into each neighbour drawn with them."""
    if not 1 <= column <= 80:
        return False
    code = page.code(column, row)
    return code >= 0x80 and code not in BLANKS or code in page.loaded


def putty_differences(grab, page, varying, limit=6):
    width, height, lines = grab
    cw, ch = PUTTY_CELL
    if height != 24 * ch + 2 * PUTTY_BORDER:
        return [f"window {width}x{height}, not 80x24 cells of {cw}x{ch}"]
    found, pictures = [], {}
    view = list(range(1, 24)) + [25 if any(page.code(c, 25) not in BLANKS for c in range(1, 81)) else 24]

    def foreground(column, row):
        attribute = page.attribute(column, row)
        return None if attribute & 15 in varying else putty_colour(page.colours[attribute & 15])

    for window_row, row in enumerate(view, 1):
        top = PUTTY_BORDER + (window_row - 1) * ch
        labels = h.key_cap_labels(page, row)
        for column in range(1, 81):
            if page.cursor[2] and (column - 1, row - 1) == page.cursor[:2]:
                continue
            left = 4 * (PUTTY_BORDER + (column - 1) * cw)
            cell = tuple(bytes(b for i, b in enumerate(lines[y][left:left + 4 * cw]) if i % 4 != 3)
                         for y in range(top, top + ch))
            code, attribute = page.code(column, row), page.attribute(column, row)
            fg = foreground(column, row)
            bg = None if (attribute >> 4) & 7 in varying else putty_colour(page.colours[(attribute >> 4) & 7])
            # The edge columns may hold a neighbour's glyph in its own colour (None: any colour).
            edges = {}
            for x, side in ((0, column - 1), (cw - 1, column + 1)):
                if putty_spills(page, side, row) and side not in labels:
                    edges[x] = foreground(side, row)
            colours = set()
            for c in cell:
                for x in range(cw):
                    pixel_colour = c[3 * x:3 * x + 3]
                    if x in edges and edges[x] in (None, pixel_colour):
                        continue
                    colours.add(pixel_colour)
            char = labels.get(column) or (None if code in page.loaded else h.shown_char(code))
            blank = char is not None and char[0] == " "
            allowed = {bg} if blank else {fg, bg}
            if None not in allowed and not colours <= allowed and not (attribute & 0x80 and colours <= {bg}):
                found.append(f"window row {window_row} column {column} code {code:#x}: colours "
                             f"{', '.join(rgb(c) for c in sorted(colours))}, {', '.join(rgb(c) for c in allowed)} expected")
            elif char and not blank and fg and bg and fg != bg and not attribute & 0x80:
                # Its inner columns only, which no neighbour reaches.
                shape = tuple(bytes(int(c[3 * x:3 * x + 3] == fg) for x in range(1, cw - 1)) for c in cell)
                pictures.setdefault(char[0], set()).add(shape)
            if len(found) >= limit:
                return found
    for char, shapes in pictures.items():
        if len(shapes) > 1:
            found.append(f"{char!r} shows {len(shapes)} different pictures")
    distinct = {next(iter(s)) for s in pictures.values()}
    if len(distinct) < 0.9 * len(pictures):
        found.append(f"{len(pictures)} different characters show only {len(distinct)} different pictures")
    return found[:limit]


def putty_session(home):
    """PuTTY's defaults (it decodes UTF-8, which the door finds out), but no question on closing;
    the machine's fonts drawn without smoothing, whose grey edges reach into the neighbouring cells.
    PuTTY for X keeps its sessions as KEY=VALUE lines."""
    sessions = os.path.join(home, ".putty", "sessions")
    os.makedirs(sessions)
    with open(os.path.join(sessions, "Default%20Settings"), "w") as f:
        f.write("WarnOnClose=0\n")
    fontconfig = os.path.join(home, ".config", "fontconfig")
    os.makedirs(fontconfig)
    with open(os.path.join(fontconfig, "fonts.conf"), "w") as f:
        f.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig><match target="font">'
                '<edit name="antialias" mode="assign"><bool>false</bool></edit>'
                '<edit name="hinting" mode="assign"><bool>true</bool></edit></match></fontconfig>\n')


# -- the run

def main():
    client = sys.argv[1]
    if client in ("putty", "xterm"):
        version, rows, picture = "", 24, sys.argv[2] if len(sys.argv) > 2 else None
    else:
        version, rows = sys.argv[2], int(sys.argv[3])
        picture = sys.argv[4] if len(sys.argv) > 4 else None
    needed = {"putty": ("putty",), "xterm": ("xterm", "telnet")}.get(client, ())
    for tool in ("Xvfb", "xdotool", "xwd", "convert", "systemd-socket-activate") + needed:
        if not shutil.which(tool):
            skip(f"{tool} is not installed")
    if client == "putty":
        with contextlib.ExitStack() as cleanup:
            return run_putty(cleanup, picture)
    if client == "xterm":
        with contextlib.ExitStack() as cleanup:
            return run_xterm(cleanup)
    program, fonts = syncterm(version)
    pages = h.headless_pages(FULL_KEYS, expect_file=GOLDEN)
    keys = h.key_script(FULL_KEYS)
    varying = h.varying_colours(pages)

    with contextlib.ExitStack() as cleanup:
        run_syncterm(cleanup, program, fonts, version, rows, picture, pages, keys, varying)


def served_door(cleanup, name):
    """A fresh folder, an X server, and vaskapp served by systemd-socket-activate as a telnet server
    of its own; all ended by cleanup."""
    folder = h.Folder(name)
    cleanup.callback(folder.close)
    screen = Screen(folder.path)
    cleanup.callback(screen.close)
    server = h.SocketActivation(folder, "vaskapp", ["--stdio", "--telnet", "--out", folder.out, "--log", folder.log])
    cleanup.callback(server.stop)
    server.first.close()  # its probing connection ends that door at once
    server.first = None
    return folder, screen, server


def expect_golden_file(folder):
    h.wait_until(lambda: os.listdir(folder.out) == ["NyxRay.APP"], h.PAGE_WAIT, "the application file")
    assert h.read(os.path.join(folder.out, "NyxRay.APP")) == h.read(GOLDEN), "the file differs from the golden"


def run_syncterm(cleanup, program, fonts, version, rows, picture, pages, keys, varying):
    # Whatever fails on the way, everything started so far is ended (no server or X left running).
    folder, screen, server = served_door(cleanup, f"syncterm-{version}-{rows}")
    status_line = rows == 24
    cell_height = 14 if rows == 28 else 16
    # SyncTERM's own modes in its default window, as callers have them: 80x25 (-c hides the status
    # line), 80x24 with the status line (no option at all), 80x28 (-l28); each stretched to 4:3.
    reader = Reader(rows, status_line, cell_height, fonts[cell_height])
    options = {25: ["-c"], 24: [], 28: ["-c", "-l28"]}[rows]
    viewer = subprocess.Popen([program] + options + ["-iXW", f"telnet://127.0.0.1:{server.port}"], env=screen.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    cleanup.callback(lambda: (os.killpg(viewer.pid, 9), viewer.wait()))
    screen.find_window("SyncTERM")
    # The font the door uploads can only be chosen in modes of 16-line cells.
    uploads = cell_height == 16

    def wait_page(n, what, uploaded=True, **kwargs):
        page = pages[n]
        deadline = time.monotonic() + h.PAGE_WAIT
        while True:
            grab = screen.grab()
            found = reader.differences(grab, page, varying[n], uploaded and uploads and bool(page.loaded), **kwargs)
            if not found:
                return grab
            if time.monotonic() > deadline:
                screen.picture(os.path.join(folder.path, "failed.png"))
                kept = os.path.join(h.BUILD, f"real_client_{version}_{rows}_failed.png")
                shutil.copy(os.path.join(folder.path, "failed.png"), kept)
                raise AssertionError(f"SyncTERM {version} {rows} rows, {what}: the window is not the page "
                                     f"(picture: {kept}):\n  " + "\n  ".join(found) + "\nprogram:\n" + page.text())

    pictured = []

    def take_picture(n):
        if picture and not pictured and pages[n].loaded and rows == 25:
            screen.picture(picture)
            pictured.append(n)

    screen.type_script(keys, wait_page, take_picture)
    # Given back: the client's own font, the prompt on the row below the credits, none scrolled away.
    prompt_row = reader.view(pages[-1]).index(h.last_text_row(pages[-1])) + 2
    wait_page(len(keys), "the credits", uploaded=False, skip_rows=(prompt_row,))
    expect_golden_file(folder)
    print(f"SyncTERM {version} in {rows} rows: {len(pages)} pages equal")


def run_putty(cleanup, picture):
    pages = h.headless_pages(FULL_KEYS, expect_file=GOLDEN)
    keys = h.key_script(FULL_KEYS)
    varying = h.unchecked_colours(pages, sixteen=True)
    folder, screen, server = served_door(cleanup, "putty")
    putty_session(folder.path)
    env = dict(screen.env, LANG="C.UTF-8")
    viewer = subprocess.Popen(["putty", "-telnet", "-P", str(server.port), "127.0.0.1"], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    cleanup.callback(lambda: (os.killpg(viewer.pid, 9), viewer.wait()))
    screen.find_window("putty")

    def wait_page(n, what, skip_rows=()):
        deadline = time.monotonic() + h.PAGE_WAIT
        while True:
            found = [f for f in putty_differences(screen.grab(), pages[n], varying[n])
                     if not any(f.startswith(f"window row {r} ") for r in skip_rows)]
            if not found:
                return
            if time.monotonic() > deadline:
                kept = os.path.join(h.BUILD, "real_client_putty_failed.png")
                screen.picture(kept)
                raise AssertionError(f"PuTTY, {what}: the window is not the page (picture: {kept}):\n  "
                                     + "\n  ".join(found) + "\nprogram:\n" + pages[n].text())

    pictured = []

    def take_picture(n):
        if picture and not pictured and pages[n].loaded:
            screen.picture(picture)
            pictured.append(n)

    screen.type_script(keys, wait_page, take_picture)
    # The credits, none scrolled away, then the prompt to disconnect below them.
    prompt_row = h.last_text_row(pages[-1]) + 1
    wait_page(len(keys), "the credits", skip_rows=(prompt_row,))
    expect_golden_file(folder)
    print(f"PuTTY: {len(pages)} pages equal")


class TextCell:
    def __init__(self, data):
        self.data = data


class TextScreen:
    """xterm's screen as print-immediate writes it (one line a row, trailing blanks cut), as the
    harness's page comparison reads a client's screen."""

    def __init__(self, text):
        lines = (text.split("\n") + [""] * 25)[:25]
        self.buffer = [[TextCell(c) for c in line.ljust(80)[:80]] for line in lines]


def run_xterm(cleanup):
    pages = h.headless_pages(FULL_KEYS, expect_file=GOLDEN)
    keys = h.key_script(FULL_KEYS)
    folder, screen, server = served_door(cleanup, "xterm")
    shots = os.path.join(folder.path, "shots")
    os.mkdir(shots)
    # Ctrl-F12 writes the screen as text into a new file in shots (xterm's print-immediate).
    viewer = subprocess.Popen(["xterm", "-geometry", "80x25", "-xrm", f"XTerm*printFileImmediate: {shots}/screen",
                               "-xrm", "XTerm*printAttributes: 0",
                               "-xrm", "XTerm.vt100.translations: #override Ctrl<Key>F12: print-immediate()",
                               "-e", "telnet", "127.0.0.1", str(server.port)],
                              env=dict(screen.env, LANG="C.UTF-8"), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, start_new_session=True)
    cleanup.callback(lambda: (os.killpg(viewer.pid, 9), viewer.wait()))
    screen.find_window("xterm")

    class Client:
        closed = False

        def __init__(self):
            self.screen = TextScreen("")

        def pump(self):
            for name in os.listdir(shots):
                os.remove(os.path.join(shots, name))
            subprocess.run(["xdotool", "key", "ctrl+F12"], env=screen.env, check=True)
            h.wait_until(lambda: os.listdir(shots), h.PAGE_WAIT, "xterm's screen as text")
            path = os.path.join(shots, os.listdir(shots)[0])
            # The file is whole once xterm has closed it: read again until two reads agree.
            text = None
            while text != (text := h.read(path)):
                time.sleep(0.05)
            self.screen = TextScreen(text.decode("utf-8", "replace"))
            return True

        def dump(self):
            return ["".join(c.data for c in row) for row in self.screen.buffer]

    client = Client()

    def wait_page(n, what, skip_rows=()):
        h.wait_for_page(client, pages[n], f"xterm, {what}", colours=False, cursor=False, skip_rows=skip_rows)

    screen.type_script(keys, wait_page)
    prompt_row = h.last_text_row(pages[-1]) + 1
    wait_page(len(keys), "the credits", skip_rows=(prompt_row,))
    expect_golden_file(folder)
    print(f"xterm with telnet: {len(pages)} pages equal")


if __name__ == "__main__":
    main()

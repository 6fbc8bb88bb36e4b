#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""vaskkit preview: every page as PNG, drawn as the interview draws it (against the pages of a headless
interview of the same kit), and the live preview in a terminal drawn again when a kit file is saved.

    kit_preview_test.py SOURCE_DIR BUILD_DIR
"""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

import pyte

SOURCE = BUILD = None
WAIT = 60.0  # seconds for anything a busy machine may be slow at
CELL_HEIGHT = 16  # pixel rows of a text row in the pictures


def read_bytes(path):
    with open(path, "rb") as file:
        return file.read()


def read_png(path):
    """Width, height and the RGB rows of a PNG as the program writes it (8-bit RGB, no filters)."""
    data = read_bytes(path)
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8:10] == b"\x08\x02", "8-bit RGB"
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride = zlib.decompress(idat), width * 3 + 1
    rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
    assert all(row[0] == 0 for row in rows), "filtered rows"
    return width, height, [row[1:] for row in rows]


def text_rows(picture, first, last):
    """The pixel rows of text rows first to last (1-based)."""
    return picture[2][(first - 1) * CELL_HEIGHT:last * CELL_HEIGHT]


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vask-preview-")
        cls.pictures = os.path.join(cls.tmp.name, "png")
        cls.result = subprocess.run([os.path.join(BUILD, "vaskkit"), "preview", os.path.join(SOURCE, "kits/example"),
                                     "--png", cls.pictures, "--parts", BUILD], capture_output=True, text=True,
                                    timeout=WAIT)
        # The same kit's interview, headless, a snapshot at each wait for a key.
        out, run, cls.shots = (os.path.join(cls.tmp.name, name) for name in ["out", "run", "shots"])
        built = subprocess.run([os.path.join(BUILD, "vaskkit"), "build", os.path.join(SOURCE, "kits/example"),
                                "--out", out, "--parts", BUILD], capture_output=True, text=True, timeout=WAIT)
        assert built.returncode == 0, built.stderr
        os.mkdir(run)
        env = dict(os.environ, SHELL="/bin/sh", SDL_AUDIODRIVER="dummy", VASK_DISPLAY="headless",
                   VASK_KEYS=os.path.join(SOURCE, "tests/data/kit/example.keys"), VASK_SNAPSHOTS=cls.shots)
        subprocess.run([os.path.join(out, "lumen")], cwd=run, input="4", text=True, env=env,
                       capture_output=True, timeout=WAIT)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def snapshot(self, holding, last=False):
        names = sorted(n for n in os.listdir(self.shots) if n.endswith(".txt"))
        if last:
            names.reverse()
        for name in names:
            if holding.encode() in read_bytes(os.path.join(self.shots, name)):
                return read_png(os.path.join(self.shots, name[:-4] + ".png"))
        self.fail(f"no snapshot with {holding!r}")

    def test_every_page_of_the_kit(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual(self.result.stderr, "")
        self.assertEqual(sorted(os.listdir(self.pictures)),
                         ["closing.png", "credits.png", "essay.png", "general.png", "menu.png", "position-1.png",
                          "position-2.png", "position-3.png", "title.png"])

    def test_closing_as_the_interview_ends(self):
        self.assertEqual(read_png(os.path.join(self.pictures, "closing.png")), self.snapshot("", last=True))

    def test_question_page_as_the_interview_shows_it_with_the_fields_marked(self):
        """The general page: header, frame and key line as in the interview, its three rows of fields
        (rows 15-17) marked instead of empty."""
        preview = read_png(os.path.join(self.pictures, "general.png"))
        interview = self.snapshot("about you")
        self.assertEqual(preview[:2], interview[:2])
        for first, last in [(1, 14), (18, 25)]:
            self.assertEqual(text_rows(preview, first, last), text_rows(interview, first, last), (first, last))
        for row in [15, 16, 17]:
            self.assertNotEqual(text_rows(preview, row, row), text_rows(interview, row, row), row)

    def test_faults_write_nothing(self):
        with tempfile.TemporaryDirectory() as tmp:
            kit = os.path.join(tmp, "kit")
            shutil.copytree(os.path.join(SOURCE, "kits/example"), kit)
            os.remove(os.path.join(kit, "menu.ans"))
            result = subprocess.run([os.path.join(BUILD, "vaskkit"), "preview", kit, "--png",
                                     os.path.join(tmp, "png"), "--parts", BUILD], capture_output=True, text=True,
                                    timeout=WAIT)
            self.assertEqual(result.returncode, 1)
            self.assertIn("menu.ans", result.stderr)
            self.assertFalse(os.path.exists(os.path.join(tmp, "png")))


class Live(unittest.TestCase):
    """vaskkit preview of a copy of the example kit in a terminal (a pseudo-terminal followed by pyte:
    a page drawn again in place sends only its changed cells)."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="vask-live-")
        self.kit = os.path.join(self.tmp.name, "kit")
        shutil.copytree(os.path.join(SOURCE, "kits/example"), self.kit)
        self.pid = self.fd = None
        self.screen = pyte.Screen(80, 25)
        self.stream = pyte.ByteStream(self.screen)

    def tearDown(self):
        if self.pid:
            try:
                os.kill(self.pid, 9)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        if self.fd is not None:
            os.close(self.fd)
        self.tmp.cleanup()

    def start(self, page):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "VASK_DISPLAY")}
        env.update(TERM="xterm", COLUMNS="80", LINES="25")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(os.path.join(BUILD, "vaskkit"),
                      ["vaskkit", "preview", self.kit, "--page", page, "--parts", BUILD], env)

    def shown(self):
        return "\n".join(self.screen.display)

    def wait_for(self, holds, what, seconds=WAIT):
        deadline = time.monotonic() + seconds
        while not holds():
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, f"{what} not shown; screen:\n{self.shown()}")
            if select.select([self.fd], [], [], left)[0]:
                try:
                    self.stream.feed(os.read(self.fd, 65536))
                except OSError:
                    break

    def page_program(self):
        with open(f"/proc/{self.pid}/task/{self.pid}/children") as file:
            return file.read().split()

    def save(self, name, data):
        """As an editor saves: a new file moved over the old one."""
        path = os.path.join(self.kit, name)
        with open(path + ".new", "wb") as file:
            file.write(data)
        os.replace(path + ".new", path)

    def end_with_a_key(self):
        os.write(self.fd, b"\x1b")
        _, status = os.waitpid(self.pid, 0)
        self.pid = None
        self.assertEqual(os.waitstatus_to_exitcode(status), 0)

    def test_a_saved_change_is_drawn_again(self):
        """The credits page; the kit's title changed and saved: the same program draws the new title in
        place; a fault of kit.toml across the last row, a picture's at its cell on the page that draws
        it, the page back once mended; a key ends the preview."""
        self.start("credits")
        self.wait_for(lambda: "Lumen Drift Application Generator" in self.shown(), "the title")
        page = self.page_program()
        self.assertEqual(len(page), 1, page)
        toml = read_bytes(os.path.join(self.kit, "kit.toml"))
        toml = toml.replace(b"Lumen Drift Application Generator", b"Lumen Drift Preview Room")
        with open(os.path.join(self.kit, "kit.toml"), "wb") as file:  # written over in place
            file.write(toml)
        saved = time.monotonic()
        self.wait_for(lambda: "Lumen Drift Preview Room" in self.shown(), "the new title")
        # Reported, not asserted: half a second is for an idle machine (make bench).
        print(f"redrawn {time.monotonic() - saved:.2f} s after the save", file=sys.stderr)
        self.assertNotIn("Lumen Drift Application Generator", self.shown())
        # A fault saved: the last sound page stays, the fault across its last row.
        self.save("kit.toml", toml.replace(b'title = "title.ans"', b'title = "missing.ans"'))
        self.wait_for(lambda: "missing.ans" in self.screen.display[24], "the fault of kit.toml")
        self.assertIn("Lumen Drift Preview Room", self.shown())
        # A picture's fault: its page comes up, the cell marked, the fault on the row below it.
        sound = read_bytes(os.path.join(self.kit, "general.ans"))
        # "real name" drawn in blue, which the program cycles
        self.save("general.ans", sound.replace(b"\x1b[0;36meal name", b"\x1b[0;34meal name", 1))
        self.save("kit.toml", toml)
        self.wait_for(lambda: "or another colour" in self.shown(), "the picture's fault")
        screen = self.screen
        fault = next((i for i, line in enumerate(screen.display) if line.startswith("general.ans:")), None)
        self.assertIsNotNone(fault, self.shown())
        place = re.match(r"general\.ans:(\d+):(\d+): ", screen.display[fault])
        # The page rests at screen row 14: the cell, then the fault from the row below it.
        row, column = int(place.group(1)) + 13, int(place.group(2))
        self.assertEqual(fault, row, self.shown())
        mark = screen.buffer[row - 1][column - 1]
        self.assertEqual(mark.bg, screen.buffer[row][0].bg)
        self.assertNotEqual(mark.bg, screen.buffer[row - 1][column - 2].bg)
        self.assertIn("blue (colour 1)", "".join(screen.display[row:]))
        self.assertNotIn("general.ans", screen.display[24])
        # Mended: the credits page again, without the fault.
        self.save("general.ans", sound)
        self.wait_for(lambda: "Lumen Drift Preview Room" in self.shown() and "general.ans" not in self.shown(),
                      "the mended page")
        # All of it drawn by the program that drew the first page.
        self.assertEqual(self.page_program(), page)
        self.end_with_a_key()

    def test_a_position_taken_out_and_put_back(self):
        """The third position's page; the position taken out of kit.toml: the page says so on its last
        row and the preview goes on; put back, its page is drawn again."""
        self.start("position 3")
        self.wait_for(lambda: "board name" in self.shown(), "the sysop page")
        toml = read_bytes(os.path.join(self.kit, "kit.toml"))
        third = toml.rindex(b"[[position]]")
        self.save("kit.toml", toml[:third] + toml[toml.index(b"[general]"):])
        self.wait_for(lambda: "no page 'position 3' in the kit" in self.screen.display[24], "the missing page")
        self.assertNotIn("board name", self.shown())
        self.save("kit.toml", toml)
        self.wait_for(lambda: "board name" in self.shown() and "no page" not in self.shown(), "the page put back")
        self.end_with_a_key()


if __name__ == "__main__":
    SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)

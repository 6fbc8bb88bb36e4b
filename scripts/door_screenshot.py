#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""docs/door.png: the door as a SyncTERM-class client shows it. The built vaskapp runs as a telnet
door on a socket; the tests' telnet client (answering the CTerm probe, so it is sent the program's
font and palette) types an interview; at a few moments its emulator's cells, the font it was sent
and its palette are drawn by the project's VGA renderer (tools/pagepng) and put side by side.
    scripts/door_screenshot.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench", "door"))
from link import Link  # noqa: E402

ENTER, DOWN, F10 = "\r", "\x1b[B", "\x1b[21~"
GENERAL = ["Nyx Ray", ENTER, "Ada Vance", ENTER, "Detroit, MI", ENTER, "nyxray", ENTER, "313-555-0100", ENTER,
           "19", ENTER, "nyx@example.net"]
ESSAY = [F10, "I draw ANSI and write code.", ENTER, "I would like to join VASK, 100%.", ENTER, ENTER, ENTER,
         "Thanks.", F10]
MUSICIAN = [DOWN, ENTER, "MOD, S3M", ENTER, "Dark ambient with", ENTER, "some breakbeats.", ENTER, "FastTracker 2",
            ENTER, "yes", ENTER, "no", ENTER, "3-5 minutes", F10]


def settle(link, quiet=0.4, timeout=30):
    """Waits until the screen's text has not changed for `quiet` seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        last = link.screens[-1][0] if link.screens else time.monotonic()
        link.wait(max(0.05, last + quiet - time.monotonic()))
        if link.screens and link.screens[-1][0] == last:
            return
    raise TimeoutError("the screen did not settle:\n" + "\n".join(link.client.dump()))


def type_keys(link, keys):
    for key in keys:
        if key.startswith("\x1b") or key == ENTER:
            link.client.send_raw(key.encode("ascii") if key != ENTER else b"\r\0")
            settle(link, 0.25)
        else:
            for ch in key:
                link.client.send_keys(ch)
                link.wait(0.03)
    settle(link)


def picture(link, pagepng, work, name):
    c = link.client
    if c.bright_backgrounds:
        sys.exit("door_screenshot: the door sent bright backgrounds, which the emulator does not keep")
    page, font, palette = (os.path.join(work, name + ext) for ext in (".page", ".font", ".pal"))
    with open(page, "wb") as f:
        f.write(c.page_bytes())
    with open(palette, "wb") as f:
        f.write(c.palette_bytes())
    command = [pagepng, page, os.path.join(work, name + ".png"), "--palette", palette]
    if c.font_slot in c.fonts:
        with open(font, "wb") as f:
            f.write(c.fonts[c.font_slot])
        command += ["--font", font]
    if not c.screen.cursor.hidden:
        command += ["--cursor", f"{c.screen.cursor.x + 1},{c.screen.cursor.y + 1}"]
    subprocess.run(command, check=True)
    return os.path.join(work, name + ".png")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: scripts/door_screenshot.py BUILD_DIR")
    build = os.path.abspath(sys.argv[1])
    subprocess.run(["cmake", "--build", build, "--target", "vaskapp", "pagepng"], check=True,
                   stdout=subprocess.DEVNULL)
    if not shutil.which("montage"):
        sys.exit("door_screenshot: ImageMagick's montage is needed")
    work = tempfile.mkdtemp(prefix="vask-door-shot.")
    try:
        os.mkdir(os.path.join(work, "out"))
        link = Link([os.path.join(build, "vaskapp"), "--stdio", "--telnet", "--out", os.path.join(work, "out")],
                    kind="syncterm", cwd=work, screen_log=True)
        c = link.client
        if not link.run(lambda: any("to abort answers" in line for line in c.dump()), timeout=60):
            sys.exit("door_screenshot: the first page never came:\n" + "\n".join(c.dump()))
        settle(link, 1.0)
        type_keys(link, GENERAL[:5])
        shots = [picture(link, os.path.join(build, "tools", "pagepng"), work, "1-general")]
        type_keys(link, GENERAL[5:] + ESSAY + MUSICIAN)
        shots.append(picture(link, os.path.join(build, "tools", "pagepng"), work, "2-menu"))
        link.close()
        out = os.path.join(ROOT, "docs", "door.png")
        subprocess.run(["montage", *shots, "-tile", f"{len(shots)}x", "-geometry", "+4+4", "-background", "#444",
                        out], check=True)
        print(os.path.relpath(out, ROOT))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()

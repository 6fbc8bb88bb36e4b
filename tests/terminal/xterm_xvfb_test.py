#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# The program in a real xterm on its own X server, typed by a key script.
#   xterm_xvfb_test.py auto|palette <build dir> <source dir>
# auto: the mode chosen for xterm must not repaint the window through its background: no frame
#   between the first and the last one showing the program may be more than half white (xterm's
#   default background). palette: the palette mode forced, whose entries must all come back.
# Both: the application file equals the golden, and after the end the terminal is on its main
# screen, with the cursor shown, every palette entry as before, the prompt's line at column 1.
# Exit 77 (skipped) when the X tools or xterm are missing.
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

case, build, source = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
for tool in ("Xvfb", "xterm", "xwd", "convert", "xdotool"):
    if not shutil.which(tool):
        print(f"skipped: {tool} is not installed")
        sys.exit(77)

work = tempfile.mkdtemp(prefix="vask-xterm-")
procs = []


def fail(message):
    print("FAIL:", message)
    for name in ("typescript",):
        path = os.path.join(work, "run", name)
        if os.path.exists(path):
            print(f"  {name}: {os.path.getsize(path)} bytes")
    sys.exit(1)


def wait_for(predicate, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return
        time.sleep(0.05)
    fail(f"no {what} within {seconds} s")


def white_share(path):
    out = subprocess.run(["convert", path, "-colorspace", "Gray", "-threshold", "85%", "-format", "%[fx:mean]",
                          "info:"], capture_output=True, text=True).stdout
    return float(out or 0)


try:
    # The X server picks a free display and tells its number once it accepts clients.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(xvfb)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            fail("Xvfb gave no display number")
        number += chunk
    display = ":" + number.decode().strip()

    run = os.path.join(work, "run")
    os.makedirs(run)
    env = dict(os.environ, DISPLAY=display, TERM="xterm", VASK_MATRIX_DIR=run,
               VASK_MATRIX_PROGRAM=os.path.join(build, "appgen"), VASK_MATRIX_STATE_ARGS="",
               VASK_KEYS=os.path.join(source, "tests/data/e2e/full.keys"))
    for key in ("COLORTERM", "TMUX", "VASK_COLOURS", "VASK_DISPLAY"):
        env.pop(key, None)
    if case == "palette":
        env["VASK_COLOURS"] = "palette"
    # A default xterm: black on white. The scaled font keeps the frames small.
    xterm = subprocess.Popen(["xterm", "-geometry", "90x28", "-fa", "DejaVu Sans Mono", "-fs", "7", "-e",
                              os.path.join(source, "scripts/terminals/inside.sh")],
                             env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    procs.append(xterm)
    wait_for(lambda: os.path.exists(os.path.join(run, "ready")), 60, "shell in xterm")
    window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(xterm.pid)],
                            env=env, capture_output=True, text=True, timeout=30).stdout.split()
    if not window:
        fail("xterm's window not found")

    # Frames of the whole run: the intro's fades and the closing ones.
    frames = []
    deadline = time.monotonic() + 240
    while not os.path.exists(os.path.join(run, "status")) and time.monotonic() < deadline:
        path = os.path.join(work, f"f{len(frames):04d}.xwd")
        subprocess.run(["xwd", "-silent", "-id", window[-1], "-out", path], env=env, check=False)
        frames.append(path)
    wait_for(lambda: os.path.exists(os.path.join(run, "done")), 60, "end of the program")

    status = open(os.path.join(run, "status")).read().strip()
    if status != "0":
        fail(f"the program ended with status {status}")
    if open(os.path.join(run, "NyxRay.APP"), "rb").read() != \
            open(os.path.join(source, "tests/data/e2e/full.app"), "rb").read():
        fail("the application file differs from the golden")

    typescript = open(os.path.join(run, "typescript"), "rb").read()
    if case == "auto" and b"38;2;" not in typescript:
        fail("xterm did not get the truecolor mode")
    if case == "palette" and b"\x1b]4;" not in typescript:
        fail("the palette mode was not used")

    shares = [white_share(f) for f in frames if os.path.exists(f)]
    showing = [i for i, s in enumerate(shares) if s < 0.5]
    if len(showing) < 5:
        fail(f"only {len(showing)} of {len(shares)} frames showed the program")
    if case == "auto":
        flashes = [i for i in range(showing[0], showing[-1]) if shares[i] > 0.5]
        if flashes:
            fail(f"{len(flashes)} of {showing[-1] - showing[0]} frames flashed white: {flashes[:10]}")

    before = json.load(open(os.path.join(run, "before.json")))
    after = json.load(open(os.path.join(run, "after.json")))
    if len(before["palette"]) != 16:
        fail(f"xterm reported {len(before['palette'])} palette entries")
    changed = [n for n in before["palette"] if after["palette"].get(n) != before["palette"][n]]
    if changed:
        fail(f"palette entries not given back: {changed}")
    if after["mode1049"] != 2:
        fail(f"alternate screen after the end: {after['mode1049']}")
    if after["mode25"] != 1:
        fail(f"cursor after the end: {after['mode25']}")
    if after["column"] != 1:
        fail(f"the shell's line starts at column {after['column']}")
    print(f"ok: {len(shares)} frames, {len(showing)} showing the program")
finally:
    for p in reversed(procs):
        try:
            os.killpg(p.pid, 15) if p is not procs[0] else p.terminate()
        except (ProcessLookupError, PermissionError):
            pass
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)

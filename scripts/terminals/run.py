#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
# The terminal matrix: runs the program in every installed emulator under Xvfb, types a short
# interview with real key events, grabs frames of the closing fade and the screen after the end,
# and writes a table and a sheet of screenshots.
#   run.py APPGEN OUTDIR [emulator ...]
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = "DejaVu Sans Mono"
COLS, ROWS = 100, 30

# name, program, how to start it with a command, extra options for the state helper
EMULATORS = [
    ("xterm", "xterm", lambda c: ["xterm", "-geometry", f"{COLS}x{ROWS}", "-fa", FONT, "-fs", "10", "-e", c], ""),
    ("urxvt", "urxvt", lambda c: ["urxvt", "-geometry", f"{COLS}x{ROWS}", "-fn", f"xft:{FONT}:size=10", "-e", c], ""),
    ("mlterm", "mlterm", lambda c: ["mlterm", "-g", f"{COLS}x{ROWS}", "-e", c], ""),
    ("zutty", "zutty", lambda c: ["zutty", "-font", "DejaVuSansMono", "-fontsize", "13", "-geometry", f"{COLS}x{ROWS}", "-e", c], "--no-modes"),
    ("kitty", "kitty", lambda c: ["kitty", "-o", "remember_window_size=no", "-o", "initial_window_width=1000", "-o", "initial_window_height=620", "-o", "font_size=9", c], ""),
    ("Alacritty", "alacritty", lambda c: ["alacritty", "-o", f"window.dimensions.columns={COLS}", "-o", f"window.dimensions.lines={ROWS}", "-o", "font.size=10", "-e", c], ""),
    # foot speaks only Wayland: in cage (a kiosk compositor shown as an X window), which refuses root.
    ("foot", "foot", lambda c: [*AS_NOBODY, "cage", "--", "foot", "-o", "font=DejaVu Sans Mono:size=10", c], ""),
    ("VTE (sakura)", "sakura", lambda c: ["sakura", "--columns", str(COLS), "--rows", str(ROWS), "-e", c], ""),
]


XDG = "/tmp/vask-matrix-xdg"
AS_NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "env", f"HOME={XDG}",
             f"XDG_RUNTIME_DIR={XDG}", "WLR_BACKENDS=x11", "WLR_RENDERER=pixman"]


def wait_for(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return False


def size(path):
    return os.path.getsize(path) if os.path.exists(path) else 0


def shows(path, marker, since=0, seconds=90):
    """Waits until the program has written marker (a text of the page it waits on) after byte since."""
    return wait_for(lambda: os.path.exists(path) and marker in open(path, "rb").read()[since:], seconds)


def quiet(path, seconds, limit=30):
    """Waits until the program's output has not grown for `seconds` (it waits for a key)."""
    last, since = -1, time.monotonic()
    end = time.monotonic() + limit
    while time.monotonic() < end:
        size = os.path.getsize(path) if os.path.exists(path) else 0
        if size != last:
            last, since = size, time.monotonic()
        elif time.monotonic() - since >= seconds:
            return True
        time.sleep(0.05)
    return False


def xdo(*args):
    subprocess.run(["xdotool", *args], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


WINDOW = ["root"]


def grab(path):
    subprocess.run(["import", "-silent", "-window", WINDOW[0], path], check=False)


def white_share(path):
    out = subprocess.run(["convert", path, "-colorspace", "Gray", "-threshold", "85%", "-format", "%[fx:mean]", "info:"],
                         capture_output=True, text=True).stdout
    try:
        return float(out)
    except ValueError:
        return 0.0


def flicker(frames):
    """Frames more than half white between the first and the last that show the program (dark): a
    white terminal repainting through its own background."""
    shares = [white_share(f) for f in frames]
    showing = [i for i, s in enumerate(shares) if s < 0.5]
    if not showing:
        return len(frames), 0
    return showing[-1] - showing[0] + 1, sum(1 for s in shares[showing[0]:showing[-1]] if s > 0.5)


def mode_of(typescript):
    data = open(typescript, "rb").read() if os.path.exists(typescript) else b""
    if b"\x1b[38;2;" in data or b";38;2;" in data or b"48;2;" in data:
        return "truecolor"
    if b"38;5;" in data or b"48;5;" in data:
        return "256"
    if b"\x1b]4;" in data:
        return "palette"
    return "16" if data else "-"


def run_one(name, program, start, state_args, appgen, out, work):
    os.makedirs(work, exist_ok=True)
    if program == "foot":
        os.makedirs(XDG, mode=0o700, exist_ok=True)
        os.chown(XDG, 65534, 65534)
        os.chmod(work, 0o777)
        os.chmod(os.path.dirname(work), 0o755)
    env = dict(os.environ, VASK_MATRIX_DIR=work, VASK_MATRIX_PROGRAM=appgen, VASK_MATRIX_STATE_ARGS=state_args)
    for key in ("COLORTERM", "TMUX", "VASK_COLOURS", "VASK_KEYS"):
        env.pop(key, None)
    env.setdefault("TERM", "xterm")
    proc = subprocess.Popen(start(os.path.join(HERE, "inside.sh")), env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    row = {"terminal": name}
    try:
        if not wait_for(lambda: os.path.exists(os.path.join(work, "ready")), 30):
            row["note"] = "did not start"
            return row
        try:
            wid = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(proc.pid)],
                                 capture_output=True, text=True, timeout=5).stdout.split()
        except subprocess.TimeoutExpired:
            wid = []  # no window names the process (cage)
        if not wid:
            wid = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                 capture_output=True, text=True).stdout.split()
        WINDOW[0] = wid[-1] if wid else "root"
        if wid:
            xdo("windowfocus", wid[-1])
        ts = os.path.join(work, "typescript")
        # The intro, then the general-information page waits for keys. Each step waits until the
        # program has drawn the next page and gone quiet, so no key reaches a page before its flush.
        shows(ts, b"to abort answers")
        quiet(ts, 1.0)
        grab(os.path.join(work, "page.png"))
        xdo("type", "--delay", "40", "Nyx Ray")
        xdo("key", "--delay", "80", "Return")
        xdo("type", "--delay", "40", "Ada")
        quiet(ts, 0.8)
        mark = size(ts)
        xdo("key", "ctrl+s")  # F10: saves the page
        shows(ts, b"essay", mark)
        quiet(ts, 1.0)
        xdo("type", "--delay", "40", "I draw.")
        quiet(ts, 0.8)
        mark = size(ts)
        xdo("key", "ctrl+s")
        shows(ts, b"QUIT", mark)
        quiet(ts, 1.0, limit=2)  # the menu's colour cycle never rests
        grab(os.path.join(work, "menu.png"))
        mark = size(ts)
        xdo("key", "--delay", "150", "Up", "Return")  # QUIT
        shows(ts, b"dcc it to", mark)
        quiet(ts, 1.0)  # the closing picture has faded in and waits for a key
        xdo("key", "Return")
        frames = []
        t0 = time.monotonic()
        while not os.path.exists(os.path.join(work, "status")) and time.monotonic() - t0 < 60 and len(frames) < 600:
            path = os.path.join(work, f"fade{len(frames):03d}.xwd")
            which = ["-root"] if WINDOW[0] == "root" else ["-id", WINDOW[0]]
            subprocess.run(["xwd", "-silent", *which, "-out", path], check=False)  # faster than import
            frames.append(path)
        wait_for(lambda: os.path.exists(os.path.join(work, "done")), 20)
        time.sleep(0.3)  # let the terminal paint what the shell left
        grab(os.path.join(work, "after.png"))
        row["frames"], row["flicker"] = flicker(frames)
        row["mode"] = mode_of(ts)
        before = json.load(open(os.path.join(work, "before.json"))) if os.path.exists(os.path.join(work, "before.json")) else {}
        after = json.load(open(os.path.join(work, "after.json"))) if os.path.exists(os.path.join(work, "after.json")) else {}
        bp, ap = before.get("palette", {}), after.get("palette", {})
        changed = sum(1 for k in bp if ap.get(k) != bp[k])
        row["palette"] = f"{changed} of {len(bp)} changed" if bp and after else "not answered"
        row["alt"] = {None: "?", 1: "still on", 2: "main"}.get(after.get("mode1049"), "?")
        row["cursor"] = {None: "?", 1: "shown", 2: "hidden"}.get(after.get("mode25"), "?")
        row["column"] = after.get("column")
        app = os.path.join(work, "NyxRay.APP")
        row["file"] = "written" if os.path.exists(app) else "missing"
        row["status"] = open(os.path.join(work, "status")).read().strip() if os.path.exists(os.path.join(work, "status")) else "-"
        return row
    finally:
        try:
            os.killpg(proc.pid, 15)
        except ProcessLookupError:
            pass
        proc.wait(timeout=10)


def rescan(base, out):
    """Counts the flicker again from the frames a run kept, and writes the table and the sheet."""
    rows = json.load(open(os.path.join(out, "terminals.json")))
    for r in rows:
        if "note" in r:
            continue
        program = next(p for n, p, _, _ in EMULATORS if n == r["terminal"])
        work = os.path.join(base, program)
        frames = sorted(os.path.join(work, f) for f in os.listdir(work) if f.startswith("fade"))
        r["frames"], r["flicker"] = flicker(frames)
    json.dump(rows, open(os.path.join(out, "terminals.json"), "w"), indent=1)
    write_table(rows, os.path.join(out, "terminals.md"))
    write_sheet(rows, base, os.path.join(out, "terminals.png"))


def main():
    if sys.argv[1] == "--rescan":
        rescan(sys.argv[2], sys.argv[3])
        return
    appgen, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    wanted = set(sys.argv[3:])
    os.makedirs(out, exist_ok=True)
    display = os.environ.get("VASK_MATRIX_DISPLAY", ":91")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x640x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ["DISPLAY"] = display
    wait_for(lambda: subprocess.run(["xdotool", "getmouselocation"], capture_output=True).returncode == 0, 10)
    rows = []
    base = tempfile.mkdtemp(prefix="vask-terminals-")
    try:
        for name, program, start, state_args in EMULATORS:
            if wanted and program not in wanted:
                continue
            if not shutil.which(program) or (program == "foot" and not shutil.which("cage")):
                rows.append({"terminal": name, "note": "not installed"})
                continue
            work = os.path.join(base, program)
            row = run_one(name, program, start, state_args, appgen, out, work)
            rows.append(row)
            print(json.dumps(row), flush=True)
    finally:
        xvfb.terminate()
    json.dump(rows, open(os.path.join(out, "terminals.json"), "w"), indent=1)
    write_table(rows, os.path.join(out, "terminals.md"))
    write_sheet(rows, base, os.path.join(out, "terminals.png"))
    print(base)


def write_table(rows, path):
    lines = ["| terminal | mode chosen | flicker frames (of the frames grabbed through the closing fades) | palette after the end "
             "| screen after the end | cursor | shell's line at column | application file |",
             "|---|---|---|---|---|---|---|---|"]
    for r in rows:
        if "note" in r:
            lines.append(f"| {r['terminal']} | {r['note']} | | | | | | |")
            continue
        lines.append(f"| {r['terminal']} | {r['mode']} | {r['flicker']} of {r['frames']} | {r['palette']} | {r['alt']} "
                     f"| {r['cursor']} | {r['column'] if r['column'] else '?'} | {r['file']} (status {r['status']}) |")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_sheet(rows, base, path):
    args = []
    for r in rows:
        if "note" in r:
            continue
        program = next(p for n, p, _, _ in EMULATORS if n == r["terminal"])
        for shot, what in (("menu.png", "menu"), ("after.png", "after the end")):
            image = os.path.join(base, program, shot)
            if os.path.exists(image):
                args += ["-label", f"{r['terminal']}: {what}", image]
    if args:
        subprocess.run(["montage", *args, "-geometry", "320x205+3+3", "-tile", "4x", "-background", "#444",
                        "-fill", "white", "-font", "DejaVu-Sans", "-pointsize", "12", "-dither", "None", "-colors", "32", "PNG8:" + path], check=False)


if __name__ == "__main__":
    main()

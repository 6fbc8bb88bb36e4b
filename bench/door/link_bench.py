#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The door over slow links: for each client kind and line rate, the intro's wall time (from the
door's first byte to the first interview page complete on the client's screen), key-to-echo
latency on the handle field, and the bytes sent.
    link_bench.py VASKAPP [--rates 9600,33600,115200] [--delay 0.05] [--keys 12] [--transport unix|tcp]"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from link import Link  # noqa: E402

FRAME_S = 0.014268
PAGE_MARK = "to abort answers"        # on the general-information page, whose first field is the handle
KEYS = "NyxRayVaskAdaLovelace"
# In a headless run the title has faded out and the first page starts at this time (frame 430).
PAGE_START_S = 430 * FRAME_S
TAKE_OVER = b"\x1b[?33h"             # the door takes the screen over right before its first frame
# What the intro's bytes carry: a font upload (the CTerm DCS and its selection), palette entries,
# telnet negotiation; the rest is frames (cells, colours, moves, modes).
BYTE_KINDS = [("font", re.compile(rb"\x1bP.*?\x1b\\|\x1b\[[0-9;]* D", re.S)),
              ("palette", re.compile(rb"\x1b\]4;[^\x07\x1b]*(?:\x07|\x1b\\)")),
              ("telnet", re.compile(rb"\xff[\xfb-\xfe].|\xff\xfa.*?\xff\xf0", re.S))]


def byte_kinds(data):
    """Bytes of each kind in data; what no kind matches counts as frames."""
    kinds = dict.fromkeys(["font", "palette", "telnet", "frames"], 0)
    at = 0
    while at < len(data):
        for name, pattern in BYTE_KINDS:
            match = pattern.match(data, at)
            if match:
                kinds[name] += match.end() - at
                at = match.end()
                break
        else:
            kinds["frames"] += 1
            at += 1
    return kinds


def local_intro(appgen):
    """The frame at which the first page is complete in a headless run (virtual time, no host)."""
    work = tempfile.mkdtemp(prefix="vask-local.")
    try:
        frames = os.path.join(work, "frames")
        os.mkdir(frames)
        open(os.path.join(work, "keys"), "w").close()
        env = dict(os.environ, VASK_DISPLAY="headless", VASK_KEYS=os.path.join(work, "keys"), VASK_FRAMES=frames)
        subprocess.run([appgen], cwd=work, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        last = max(int(name[:-4]) for name in os.listdir(frames) if name.endswith(".png"))
        return last * FRAME_S
    finally:
        shutil.rmtree(work, ignore_errors=True)


def one_session(vaskapp, bits, delay, kind, transport, samples, local):
    work = tempfile.mkdtemp(prefix="vask-link.")
    try:
        os.mkdir(os.path.join(work, "out"))
        command = [vaskapp, "--stdio", "--telnet", "--out", os.path.join(work, "out"),
                   "--log", os.path.join(work, "door.log")]
        link = Link(command, bits, delay, kind=kind, transport=transport, cwd=work, screen_log=True)
        c = link.client
        row = {"bits": bits, "kind": kind, "local": local}
        arrivals = []
        feed = c._feed

        def logged_feed(chunk):
            arrivals.append((time.monotonic(), bytes(chunk)))
            feed(chunk)
        c._feed = logged_feed
        shown = lambda: any(PAGE_MARK in line for line in c.dump())  # noqa: E731
        if not link.run(shown, timeout=300):
            row["error"] = "the first page never came"
            link.close()
            return row
        # At rest: nothing changed on screen for a second. The intro ended with the last change.
        while True:
            last = link.screens[-1][0]
            link.wait(max(0.05, last + 1.0 - time.monotonic()))
            if link.screens[-1][0] == last:
                break
        rest_time, rest_rows, rest_bytes = link.screens[-1]
        row["intro"] = rest_time - link.down.first
        row["intro_bytes"] = rest_bytes
        row["intro_kinds"] = byte_kinds(b"".join(chunk for at, chunk in arrivals if at <= rest_time))
        # What the door wrote while the program showed the melt and the title, and from the page's start:
        # when the line carried a chunk says which of the program's moments it was carried in.
        taken = link.down.taken
        stream = b"".join(chunk for at, chunk in taken)
        first_frame = stream.find(TAKE_OVER)
        offset, start = 0, None
        for at, chunk in taken:
            if start is None and offset + len(chunk) > first_frame >= 0:
                start = at
            offset += len(chunk)
        if start is not None:
            row["probe"] = start - link.down.first
            row["late"] = rest_time - start - row["local"]
            split = start + PAGE_START_S
            row["before_kinds"] = byte_kinds(b"".join(c for at, c in taken if at < split and at <= rest_time))
            row["after_kinds"] = byte_kinds(b"".join(c for at, c in taken if split <= at <= rest_time))
        c._feed = feed

        latencies, before = [], link.down.bytes
        rng = random.Random(7)
        for key in KEYS[:samples]:
            x, y = c.screen.cursor.x, c.screen.cursor.y
            sent = time.monotonic()
            c.send_keys(key)
            if not link.run(lambda: c.screen.buffer[y][x].data == key, timeout=30):
                row["error"] = f"no echo of {key!r}"
                break
            latencies.append(time.monotonic() - sent)
            link.wait(rng.uniform(0.15, 0.35))  # sends fall at every phase of the door's frame clock
        row["echo_bytes"] = (link.down.bytes - before) / max(1, len(latencies))
        row["latencies"] = latencies
        row["status"] = link.close()
        row["total_bytes"] = link.down.bytes
        row["up_bytes"] = link.up.bytes
        return row
    finally:
        shutil.rmtree(work, ignore_errors=True)


def rate_name(bits):
    return "no limit, no delay" if bits is None else f"{bits} bit/s"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vaskapp")
    parser.add_argument("--rates", default="9600,33600,115200")
    parser.add_argument("--delay", type=float, default=0.05)
    parser.add_argument("--keys", type=int, default=12)
    parser.add_argument("--kinds", default="syncterm,ansi")
    parser.add_argument("--transport", default="unix", choices=("unix", "tcp"))
    args = parser.parse_args()
    rates = [None] + [int(r) for r in args.rates.split(",") if r]
    delay_ms = round(args.delay * 1000)
    load = os.getloadavg()
    local = local_intro(os.path.join(os.path.dirname(os.path.abspath(args.vaskapp)), "appgen"))

    print(f"Door over a slow link: {args.transport} socket to the door, a relay at bit/s / 10 bytes a second "
          f"with {delay_ms} ms each way (no delay for 'no limit'); {args.keys} keys typed on the handle field.")
    print("Clients: syncterm answers the CTerm probe (fonts, palette), ansi answers only DA1.")
    print(f"Intro: from the door's first byte to the first page complete on the client's screen; locally "
          f"{local:.2f} s ({local / FRAME_S:.0f} frames: melt, title, fade out, the page sliding in).")
    print()
    print("| link | client | intro | vs local | key echo median | max | bytes: intro | font | palette | frames "
          "| per key | in all |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    results = []
    for kind in args.kinds.split(","):
        for bits in rates:
            delay = args.delay if bits is not None else 0.0
            row = one_session(args.vaskapp, bits, delay, kind, args.transport, args.keys, local)
            row["delay"] = delay
            results.append(row)
            if "intro" not in row:
                print(f"| {rate_name(bits)} | {kind} | {row.get('error')} | | | | | | | | | |")
                continue
            lat = row["latencies"]
            echo = (f"{statistics.median(lat) * 1000:.0f} ms | {max(lat) * 1000:.0f} ms" if lat else "- | -")
            note = f" ({row['error']})" if "error" in row else ""
            kinds = row["intro_kinds"]
            print(f"| {rate_name(bits)} | {kind} | {row['intro']:.2f} s | {row['intro'] / local - 1:+.0%} "
                  f"| {echo} | {row['intro_bytes']:,} | {kinds['font']:,} | {kinds['palette']:,} | {kinds['frames']:,} "
                  f"| {row['echo_bytes']:.0f} | {row['total_bytes']:,}{note} |")
            sys.stdout.flush()
    print()
    print(f"Where the intro's time and bytes go: the probe (the door's first byte to its first frame), how much "
          f"later than in a headless run the page was complete after the first frame, and the bytes the line carried "
          f"while the program showed the melt and the title (its first {PAGE_START_S:.2f} s) and from the page's "
          f"start on, each as font / palette / frames (line time at the link's rate).")
    print()
    print("| link | client | probe | page late by | melt and title: font | palette | frames | page: font | palette "
          "| frames |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for row in results:
        if "probe" not in row:
            continue
        rate = None if row["bits"] is None else row["bits"] / 10

        def cell(n):
            return f"{n:,}" + (f" ({n / rate:.2f} s)" if rate and n else "")
        b, a = row["before_kinds"], row["after_kinds"]
        print(f"| {rate_name(row['bits'])} | {row['kind']} | {row['probe']:.2f} s | {row['late']:+.2f} s "
              f"| {cell(b['font'])} | {cell(b['palette'])} | {cell(b['frames'])} "
              f"| {cell(a['font'])} | {cell(a['palette'])} | {cell(a['frames'])} |")
    print()
    intro_goals = {9600: 0.15, 33600: 0.05}
    for row in results:
        if row["bits"] not in intro_goals or "intro" not in row:
            continue
        intro_goal = local * (1 + intro_goals[row["bits"]])
        echo_goal = 0.100 + 2 * row["delay"]
        worst = max(row["latencies"]) if row["latencies"] else float("inf")
        echo = (f"; every key echoed within 100 ms + the round trip (<= {echo_goal * 1000:.0f} ms): max "
                f"{worst * 1000:.0f} ms, {'met' if worst <= echo_goal else 'NOT met'}" if row["bits"] == 33600 else "")
        print(f"Goals at {row['bits']} bit/s, {row['kind']}: intro within {intro_goals[row['bits']]:.0%} of local "
              f"(<= {intro_goal:.2f} s): {row['intro']:.2f} s, {'met' if row['intro'] <= intro_goal else 'NOT met'}"
              f"{echo}.")
    end = os.getloadavg()
    print(f"Load average (1, 5, 15 min) at the start: {load[0]:.1f} {load[1]:.1f} {load[2]:.1f}, at the end: "
          f"{end[0]:.1f} {end[1]:.1f} {end[2]:.1f}, on {os.cpu_count()} cores.")


if __name__ == "__main__":
    main()

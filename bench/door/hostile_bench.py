#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""One door node under hostile callers: for each pattern, the door's own peak resident memory (VmHWM in its
/proc/PID/status, read while it runs), its CPU time and how the session ended; for the paste, how long F10 typed
after it took to show the next page.
    hostile_bench.py APPGEN [--seconds 8]"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "door"))
from door_harness import LOG_LINE  # noqa: E402
from telnet_client import VT_ANSWERS, TelnetClient  # noqa: E402

IAC, DO, WILL, SB, SE = 255, 253, 251, 250, 240
GOAL_MB = 16


def negotiation_flood(sock, seconds):
    """IAC DO / IAC WILL for every option, again and again; nothing read."""
    chunk = bytes(b for option in range(256) for b in (IAC, DO if option % 2 else WILL, option)) * 16
    flood(sock, chunk, seconds)


def key_flood(sock, seconds):
    """Keys from the first moment (during the start-up probe) on; nothing read, nothing answered."""
    flood(sock, b"a" * 65536, seconds)


def endless_subnegotiation(sock, seconds):
    """A terminal type that never ends; nothing read."""
    sock.sendall(bytes([IAC, SB, 24, 0]))
    flood(sock, b"X" * 65536, seconds)


def compression(sock, seconds):
    """COMPRESS2 started though never offered, then a compressed stream with a 17,000-byte subnegotiation
    holding keys; nothing read."""
    inner = bytes([IAC, SB, 24, 0]) + b"A" * 17000 + bytes([IAC, SE]) + b"AAAA" * 4096
    stream = zlib.compress(inner * 8)
    sock.sendall(bytes([IAC, WILL, 86, IAC, SB, 86, IAC, SE]))
    flood(sock, stream, seconds)


def size_reports(sock, seconds):
    """Window-size reports (an option the door asked for) without end; nothing read."""
    flood(sock, bytes([IAC, SB, 31, 0, 80, 0, 25, IAC, SE]) * 455, seconds)


def flood(sock, chunk, seconds):
    sock.setblocking(False)
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            sock.send(chunk)
        except BlockingIOError:
            time.sleep(0.01)
        except OSError:
            return "closed by the door"
    return None


def paste(sock, seconds):
    """100,000 keys into the handle field, then F10: the seconds until the next page shows."""
    client = TelnetClient(sock, answers=VT_ANSWERS)
    client.wait_for_text("handle (", timeout=60)
    client.send_keys("X" * 100000)
    client.wait_for_text("handle (" + "X" * 20, timeout=60)
    sent = time.monotonic()
    client.send_key("{F10}")
    client.wait_for(lambda c: not any("handle (" in row for row in c.dump()), timeout=300)
    return f"F10 took effect after {time.monotonic() - sent:.1f} s"


def ordinary(sock, seconds):
    client = TelnetClient(sock, answers=VT_ANSWERS)
    client.wait_for_text("handle (", timeout=60)
    return None


# With the pattern's --idle: 0.1 minutes makes the door's own end (no output taken for as long as the
# inactivity limit) come within the run; the paste needs the intro to pass first.
PATTERNS = [
    ("none: an ordinary caller who hangs up at the first page (the baseline)", ordinary, "5"),
    ("negotiation requests, never reading", negotiation_flood, "0.1"),
    ("a key flood from the first moment, never reading", key_flood, "0.1"),
    ("a subnegotiation that never ends", endless_subnegotiation, "0.1"),
    ("COMPRESS2 never offered, then compressed keys", compression, "5"),
    ("window-size reports without end, never reading", size_reports, "5"),
    ("100,000 keys pasted into a full field, then F10", paste, "5"),
]


def one_pattern(appgen, run, idle, seconds):
    work = tempfile.mkdtemp(prefix="vask-hostile.")
    ours, theirs = socket.socketpair()
    try:
        os.mkdir(os.path.join(work, "out"))
        log = os.path.join(work, "door.log")
        process = subprocess.Popen([appgen, "--stdio", "--telnet", "--out", os.path.join(work, "out"),
                                    "--log", log, "--idle", idle], cwd=work, stdin=theirs, stdout=theirs,
                                   stderr=subprocess.DEVNULL)
        theirs.close()
        # The door's own peak, as the kernel keeps it in its status while it runs: the children's
        # maximum RSS that wait4 reports would start from this script's own size (the fork's copy).
        peak = [0]
        sampling = threading.Event()

        def sample():
            while not sampling.is_set():
                peak[0] = max(peak[0], high_water_mark(process.pid))
                sampling.wait(0.02)

        sampler = threading.Thread(target=sample)
        sampler.start()
        started = time.monotonic()
        try:
            result = run(ours, seconds)
        finally:
            ours.close()
        deadline = time.monotonic() + 30
        while True:
            pid, _, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                process.kill()
            time.sleep(0.05)
        lasted = time.monotonic() - started
        sampling.set()
        sampler.join()
        process.returncode = 0
        cpu = usage.ru_utime + usage.ru_stime
        lines = [LOG_LINE.match(line) for line in open(log).read().splitlines()] if os.path.exists(log) else []
        ended = lines[-1].group("reason") if lines and lines[-1] else "no log line"
        return peak[0], cpu, lasted, result or ended
    finally:
        shutil.rmtree(work, ignore_errors=True)


def high_water_mark(pid):
    """VmHWM of a running process in KiB; 0 once it has ended."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("appgen")
    parser.add_argument("--seconds", type=float, default=10.0)
    args = parser.parse_args()
    print(f"One door node (appgen --stdio --telnet on a local socket) under each hostile pattern for up to "
          f"{args.seconds:.0f} s; the door's own peak resident memory (VmHWM), goal below {GOAL_MB} MB; its CPU "
          f"time over the time until it ended.")
    print()
    print("| pattern | peak (VmHWM) | goal | CPU | outcome |")
    print("|---|---|---|---|---|")
    for name, run, idle in PATTERNS:
        peak, cpu, lasted, outcome = one_pattern(args.appgen, run, idle, args.seconds)
        mb = peak / 1024
        print(f"| {name} | {mb:.1f} MB | {'met' if mb < GOAL_MB else 'NOT met'} | "
              f"{cpu:.2f} s in {lasted:.1f} s ({100 * cpu / lasted:.0f} %) | {outcome} |")
        sys.stdout.flush()


if __name__ == "__main__":
    main()

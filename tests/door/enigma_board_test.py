#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The door on a real board: ENiGMA½ (the oracle in VASK_ORACLES_DIR/enigma-bbs) on a loopback port,
its door entry as docs/sysops.md gives it, the built vaskapp installed in a folder of its own. A caller
logs in, opens the doors menu and starts the door: the whole interview typed page by page (each page
compared with the headless run from the same drop file), the file exact against that run's, the log
line, the credits left up, the caller back at the board's menu.

    enigma_board_test.py doorsys    DOOR.SYS; then again with the door's folder read-only, and once
                                    with the out folder missing (the message left up, the log line)
    enigma_board_test.py door32     DOOR32.SYS (socket -1) with --stdio; the credits' wait runs out

Exit 77 (skipped) when the board cannot run here: no oracle, not root (the board runs as nobody),
or no /usr/bin/node 20 (its native modules are built for that node's module ABI 115)."""
import contextlib
import glob
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_harness as h  # noqa: E402
from telnet_client import KEY_BYTES  # noqa: E402

NODE_ABI = "115"
FULL_KEYS = h.data_path("door", "prefilled_full.keys")
QUIT_KEYS = h.data_path("door", "prefilled_quit.keys")


def skip(why):
    print(f"skipped: {why}")
    sys.exit(77)


def oracle():
    folder = os.path.join(os.environ.get("VASK_ORACLES_DIR", ""), "enigma-bbs")
    script = os.path.join(folder, "enigma-oracle.sh")
    if not os.path.isfile(script):
        skip(f"no ENiGMA oracle in '{folder}'")
    if os.geteuid() != 0:
        skip("the board is started as nobody, which needs root")
    try:
        abi = subprocess.run(["/usr/bin/node", "-p", "process.versions.modules"], capture_output=True,
                             text=True, timeout=60).stdout.strip()
    except OSError:
        abi = "none"
    if abi != NODE_ABI:
        skip(f"ENiGMA's native modules need /usr/bin/node 20 (module ABI {NODE_ABI}), found ABI {abi}")
    sys.path.insert(0, folder)
    return script


def free_port():
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port


class Board:
    """ENiGMA up in a temp folder with vaskapp installed as a sysop would: DIR/bin/vaskapp (root's,
    not writable by the board), out folder and log folder owned by the board's user."""

    def __init__(self, script, drop, door_args):
        self.script = script
        self.dir = tempfile.mkdtemp(prefix="vask-enigma-")
        os.chmod(self.dir, 0o755)
        self.bin = os.path.join(self.dir, "bin")
        self.vask = os.path.join(self.dir, "vask")
        self.out = os.path.join(self.vask, "apps")
        self.log = os.path.join(self.vask, "door.log")
        self.door_folder = os.path.join(self.dir, "door")  # the entry's cwd
        self.port = free_port()
        self.door_args = door_args
        command = " ".join([os.path.join(self.bin, "vaskapp")] + door_args +
                           ["--out", self.out, "--log", self.log])
        up = subprocess.run([script, "up", self.dir, "--port", str(self.port), "--door", command, "--drop", drop,
                             "--mkdir", self.vask, "--mkdir", self.out], capture_output=True, text=True,
                            timeout=300)
        if up.returncode != 0:
            raise RuntimeError(f"the board did not start: {up.stdout}{up.stderr}")
        os.mkdir(self.bin, 0o755)
        shutil.copy(h.program_path("vaskapp"), os.path.join(self.bin, "vaskapp"))
        os.chmod(os.path.join(self.bin, "vaskapp"), 0o755)

    def drop_file(self):
        """A copy of the drop file the board wrote for the running door (it deletes its own)."""
        found = [f for f in glob.glob(os.path.join(self.dir, "enigma-bbs", "drop", "node*", "*"))
                 if os.path.isfile(f) and f.upper().endswith(".SYS")]
        assert len(found) == 1, found
        copy = os.path.join(self.dir, os.path.basename(found[0]))
        shutil.copy(found[0], copy)
        return copy

    def close(self):
        subprocess.run([self.script, "down", self.dir], capture_output=True, timeout=60)
        shutil.rmtree(self.dir, ignore_errors=True)


class ScreenOf:
    """The oracle's caller as the harness's page comparison reads a client."""

    def __init__(self, caller):
        self.caller = caller

    @property
    def screen(self):
        return self.caller.screen

    @property
    def closed(self):
        return self.caller.closed

    def pump(self):
        self.caller.pump(0.5)
        return not self.caller.closed

    def dump(self):
        return self.caller.text().split("\n")

    def send_key(self, name):
        self.caller.send(KEY_BYTES[name[1:-1]] if len(name) > 2 and name[0] == "{" else name.encode("cp437"))


def headless_run(keys, drop_args, drop):
    """The pages and the file of the headless run with the same drop file."""
    written = {}
    pages = h.headless_pages(keys, [drop_args[0], drop] + drop_args[2:] + ["--out", "."], written=written)
    assert len(written) == 1, written
    return pages, next(iter(written.values()))


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def on_screen(caller, text):
    """Whether the caller's screen shows text, also wrapped over rows."""
    return text in "".join(caller.screen.display)


def wait_on_screen(caller, text):
    begun = time.monotonic()
    while not on_screen(caller, text):
        check(time.monotonic() - begun < h.PAGE_WAIT and not caller.closed,
              f"{text!r} not on the caller's screen:\n" + caller.text())
        caller.pump(0.2)


def wait_off_screen(caller, text):
    """Reads until `text` is no longer on the caller's screen (the board took over); the seconds."""
    begun = time.monotonic()
    while on_screen(caller, text) and not caller.closed:
        check(time.monotonic() - begun < h.PAGE_WAIT, f"{text!r} stays on the screen")
        caller.pump(0.2)
    return time.monotonic() - begun


def interview(board, caller, keys, press_at_end):
    """Starts the door from the doors menu, types the script page by page; returns the file's name
    and the seconds the credits stayed up after the prompt."""
    caller.launch_door("VASK")
    drop = board.drop_file()
    pages, expected = headless_run(keys, board.door_args, drop)
    client = ScreenOf(caller)
    key_list = h.key_script(keys)
    for n, key in enumerate(key_list):
        h.wait_for_page(client, pages[n], f"key wait {n + 1} (then {key})", colours=False, cursor=False)
        client.send_key(key)
    prompt_row = h.last_text_row(pages[-1]) + 1
    h.wait_for_page(client, pages[-1], "the credits", colours=False, cursor=False, skip_rows=(prompt_row,))
    wait_on_screen(caller, h.RETURN_PROMPT)
    if press_at_end:
        caller.send(b" ")
    shown = wait_off_screen(caller, h.RETURN_PROMPT)
    check(caller.wait_board_menu(h.PAGE_WAIT), "not back at the board's menu:\n" + caller.text())
    files = sorted(os.listdir(board.out))
    newest = max(files, key=lambda f: os.path.getmtime(os.path.join(board.out, f)))
    check(h.read(os.path.join(board.out, newest)) == expected, f"{newest} differs from the headless run's file")
    return newest, shown


def last_log_line(board, count):
    lines = h.wait_log(board.log, count)
    check(len(lines) == count, f"{len(lines)} log lines, {count} expected")
    return lines[-1]


@contextlib.contextmanager
def caller_at_doors(script, drop, door_args):
    """A board whose door entry runs vaskapp with door_args, and a caller logged in at its doors menu."""
    board = Board(script, drop, door_args)
    try:
        caller = __import__("enigma_caller").Caller(port=board.port)
        caller.login()
        caller.goto_doors()
        yield board, caller
        caller.logoff()
    finally:
        board.close()


def whole_interview(board, caller, press_at_end):
    """The first call's whole interview: its file, and its log line with the board's node and alias."""
    name, shown = interview(board, caller, FULL_KEYS, press_at_end)
    check(name == "caller.APP", name)
    line = last_log_line(board, 1)
    check(line.group("alias") == "caller" and line.group("reason") == "file written caller.APP", line.group(0))
    check(int(line.group("node")) >= 1, f"no node in {line.group(0)}")
    return shown, line


def run_doorsys(script):
    with caller_at_doors(script, "DOOR", ["--doorsys", "{dropFilePath}"]) as (board, caller):
        shown, line = whole_interview(board, caller, press_at_end=True)
        print(f"DOOR.SYS: whole interview, log {line.group(0)!r}; key pressed after {shown:.1f} s")

        # The door's folder closed to the board's user, as /usr/bin is.
        os.chown(board.door_folder, 0, 0)
        os.chmod(board.door_folder, 0o555)
        name, _ = interview(board, caller, QUIT_KEYS, press_at_end=True)
        check(name == "caller.A01", name)
        check(os.listdir(board.door_folder) == [], f"left in the door's folder: {os.listdir(board.door_folder)}")
        line = last_log_line(board, 2)
        check(line.group("reason") == "file written caller.A01", line.group(0))
        print(f"DOOR.SYS in a read-only folder: {name}, log {line.group(0)!r}")

        # The out folder gone: the reason left up for the caller, and in the log.
        shutil.rmtree(board.out)
        caller.launch_door("VASK")
        reason = f"cannot use the folder '{board.out}': No such file or directory"
        wait_on_screen(caller, reason)
        shown = wait_off_screen(caller, reason)
        check(caller.wait_board_menu(h.PAGE_WAIT), "not back at the board's menu:\n" + caller.text())
        check(shown >= 4.5, f"the message was up {shown:.1f} s")
        line = last_log_line(board, 3)
        check(line.group("reason") == f"start failed ({reason})" and line.group("alias") == "caller", line.group(0))
        print(f"DOOR.SYS without its out folder: message up {shown:.1f} s, log {line.group(0)!r}")


def run_door32(script):
    with caller_at_doors(script, "DOOR32", ["--door32", "{dropFilePath}", "--stdio"]) as (board, caller):
        shown, line = whole_interview(board, caller, press_at_end=False)
        check(shown >= h.BOARD_WAIT - 0.5, f"the credits were up {shown:.1f} s")
        print(f"DOOR32.SYS with --stdio: whole interview, credits up {shown:.1f} s, log {line.group(0)!r}")


def main():
    if len(sys.argv) != 2 or sys.argv[1] not in ("doorsys", "door32"):
        sys.exit(__doc__)
    script = oracle()
    (run_doorsys if sys.argv[1] == "doorsys" else run_door32)(script)
    print("passed")


if __name__ == "__main__":
    main()

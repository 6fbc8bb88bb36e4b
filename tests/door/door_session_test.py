#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The door's live session end to end, through the tests' own telnet client over real TCP: whole
interviews (as a telnet server under systemd-socket-activate, on a DOOR32.SYS socket, two nodes at
once) compared page by page with the headless display and byte for byte with the golden file;
sessions cut short, the time limits, a small window, a slow link and the start-up answers of several
clients.
  VASK_BUILD_DIR=build door_session_test.py [unittest arguments]"""
import datetime
import os
import signal
import socket
import struct
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import door_harness as h  # noqa: E402
from telnet_client import FIRST_FREE_FONT_SLOT, SILENT, STANDARD_PALETTE, SYNCTERM_ANSWERS, VT_ANSWERS  # noqa: E402

FULL_KEYS = h.data_path("e2e", "full.keys")
PREFILLED_KEYS = h.data_path("door", "prefilled_full.keys")
GOLDEN = h.data_path("e2e", "full.app")

_pages = {}


def full_pages():
    if "full" not in _pages:
        _pages["full"] = h.headless_pages(FULL_KEYS, expect_file=GOLDEN)
    return _pages["full"]


class DoorTestCase(unittest.TestCase):
    def folder(self, name):
        folder = h.Folder(name)
        self.addCleanup(folder.close)
        return folder

    def door(self, folder, program="appgen", args=(), **options):
        door = h.Door(folder, program, ["--out", folder.out, "--log", folder.log] + list(args), **options)
        self.addCleanup(self.assertNoSanitizerReport, door.stderr)
        self.addCleanup(door.close)
        return door

    def server(self, folder, args=()):
        """vaskapp as a telnet server of its own, as docs/sysops.md has it."""
        server = h.SocketActivation(folder, "vaskapp", ["--stdio", "--telnet", "--out", folder.out,
                                                        "--log", folder.log] + list(args))
        self.addCleanup(self.assertNoSanitizerReport, server.stderr)
        self.addCleanup(server.stop)
        return server

    def assertNoSanitizerReport(self, stderr_path):
        report = h.sanitizer_report(stderr_path)
        self.assertIsNone(report, report)

    def assertOneLogLine(self, folder, outcome, alias=None, node=None):
        lines = h.wait_log(folder.log, 1)
        self.assertEqual(len(lines), 1, [m.group(0) for m in lines])
        self.assertEqual(lines[0].group("reason"), outcome, lines[0].group(0))
        if alias is not None:
            self.assertEqual(lines[0].group("alias"), alias)
        if node is not None:
            self.assertEqual(int(lines[0].group("node")), node)

    def assertGivenBack(self, client, last_page, prompt=""):
        """After the end: SGR 0, the cursor shown, below the page's text behind the prompt."""
        screen = client.screen
        self.assertFalse(screen.cursor.hidden, "cursor left hidden")
        self.assertEqual((screen.cursor.attrs.fg, screen.cursor.attrs.bg, screen.cursor.attrs.bold),
                         ("default", "default", False), "colours not reset")
        last_text_row = max(r for r in range(1, 26) if any(last_page.code(c, r) not in (0, 0x20) for c in range(1, 81)))
        self.assertEqual(screen.cursor.x, len(prompt))
        self.assertGreater(screen.cursor.y + 1, last_text_row)

    def assertBbsOutput(self, client):
        """What any BBS client can show: SGR in the BBS form only, no alternate screen."""
        self.assertEqual(h.foreign_sgr(client.received), set(), "SGR parameters a BBS client may not read")
        for mode in (b"\x1b[?1049", b"\x1b[?47", b"\x1b[?1047"):
            self.assertNotIn(mode, bytes(client.received), "the alternate screen")

    def assertCtermSession(self, client, pages):
        """Font and palette went the CTerm way: the program's font uploaded into the first free slot, chosen,
        palette entries set during fades, and at the end the default font and palette back."""
        events = client.events
        kinds = [e[0] for e in events]
        self.assertIn(("query", "\x1b[<c"), events)
        self.assertEqual(set(client.fonts), {FIRST_FREE_FONT_SLOT})
        self.assertEqual(len(client.fonts[FIRST_FREE_FONT_SLOT]), 4096)
        # The program's glyphs, not the code page's own.
        self.assertIn(client.fonts[FIRST_FREE_FONT_SLOT], {p.font for p in pages if p.loaded})
        self.assertNotIn(client.fonts[FIRST_FREE_FONT_SLOT], {p.font for p in pages if not p.loaded})
        selects = [e for e in events if e[0] == "select"]
        self.assertEqual(selects[0], ("select", 0, FIRST_FREE_FONT_SLOT))
        self.assertEqual(selects[-1], ("select", 0, 0), "the client's own font not chosen again at the end")
        self.assertLess(kinds.index("font"), kinds.index("select"), "font chosen before it was uploaded")
        entries = {}
        for e in events:
            if e[0] == "osc4":
                entries.setdefault(e[1], set()).add(e[2])
        self.assertTrue(any(len(v) >= 8 for v in entries.values()), f"no fade through the palette: {entries}")
        self.assertIn("osc104", kinds)
        self.assertGreater(len(kinds) - kinds[::-1].index("osc104"), len(kinds) - kinds[::-1].index("osc4"),
                           "palette entries set after the palette was given back")
        self.assertEqual(client.palette, STANDARD_PALETTE)


class WholeInterview(DoorTestCase):
    def test_telnet_server(self):
        """vaskapp as a telnet server of its own, a SyncTERM-class client typing the whole interview."""
        pages = full_pages()
        folder = self.folder("telnet")
        server = self.server(folder)
        client = server.connect(answers=SYNCTERM_ANSWERS)
        self.addCleanup(client.sock.close)

        h.type_script(client, pages, h.key_script(FULL_KEYS), font=True, own_server=True)
        # No board takes over: the credits stay until a key.
        self.assertEqual((client.screen.cursor.x, client.screen.cursor.y + 1),
                         (len(h.DISCONNECT_PROMPT), h.last_text_row(pages[-1]) + 1))
        client.send_key(" ")
        h.wait_closed(client)

        self.assertEqual(os.listdir(folder.out), ["NyxRay.APP"])
        self.assertTrue(h.read(os.path.join(folder.out, "NyxRay.APP")) == h.read(GOLDEN), "differs from the golden")
        self.assertOneLogLine(folder, "file written NyxRay.APP", alias="Nyx Ray")
        self.assertCtermSession(client, pages)
        self.assertBbsOutput(client)
        self.assertEqual(os.listdir(folder.work), [], "the unpacked program stays behind")

    def test_door32_socket(self):
        """appgen on the socket a DOOR32.SYS names, names typed in advance from the drop file, a
        client that is an ordinary terminal (16 colours, no font)."""
        folder = self.folder("door32")
        drop = dict(real_name="Ada Vance", alias="Nyx Ray", minutes=30, node=3)
        # The same drop file (on the standard streams) for the expected pages.
        h.door32_sys(os.path.join(folder.path, "expected.sys"), 0, comm_type=0, **drop)
        pages = h.headless_pages(PREFILLED_KEYS, ["--door32", os.path.join(folder.path, "expected.sys"), "--out", "."],
                                 expect_file=GOLDEN)
        door = self.door(folder, "appgen", door32=drop, answers=VT_ANSWERS)

        h.type_script(door.client, pages, h.key_script(PREFILLED_KEYS), sixteen=True, prompt=h.RETURN_PROMPT)
        # The board clears the screen as soon as the door returns: the credits stay until a key, or
        # for a while.
        prompted = time.monotonic()
        self.assertGivenBack(door.client, pages[-1], h.RETURN_PROMPT)
        h.wait_closed(door.client)
        self.assertGreaterEqual(time.monotonic() - prompted, h.BOARD_WAIT - 0.5, "returned before the wait's end")

        self.assertEqual(door.wait_gone(30), 0)
        self.assertEqual(os.listdir(folder.out), ["NyxRay.APP"])
        self.assertTrue(h.read(os.path.join(folder.out, "NyxRay.APP")) == h.read(GOLDEN), "differs from the golden")
        self.assertOneLogLine(folder, "file written NyxRay.APP", alias="Nyx Ray", node=3)
        self.assertBbsOutput(door.client)
        kinds = {e[0] for e in door.client.events}
        self.assertFalse(kinds & {"font", "select", "osc4"}, "CTerm sequences sent to an ordinary terminal")


class Concurrent(DoorTestCase):
    def test_two_nodes_same_handle(self):
        """Two sessions at once through one telnet server, the same applicant: two files, neither
        overwritten, two log lines."""
        pages = full_pages()
        keys = h.key_script(FULL_KEYS)
        folder = self.folder("two")
        server = self.server(folder)
        clients = [server.connect(answers=SYNCTERM_ANSWERS) for _ in range(2)]
        for client in clients:
            self.addCleanup(client.sock.close)

        def session(client):
            h.type_script(client, pages, keys, font=True, own_server=True)
            client.send_key(" ")
            h.wait_closed(client)

        h.in_parallel(*(lambda c=c: session(c) for c in clients))

        self.assertEqual(sorted(os.listdir(folder.out)), ["NyxRay.A01", "NyxRay.APP"])
        for name in ("NyxRay.APP", "NyxRay.A01"):
            self.assertTrue(h.read(os.path.join(folder.out, name)) == h.read(GOLDEN), f"{name} differs from the golden")
        lines = h.wait_log(folder.log, 2)
        self.assertEqual(sorted(m.group("reason") for m in lines), ["file written NyxRay.A01", "file written NyxRay.APP"])
        self.assertEqual(os.listdir(folder.work), [])


class NodeCaps(DoorTestCase):
    def test_callers_beyond_the_caps(self):
        """--nodes 2/1: a second caller from one address, and a third caller in all, read that all nodes
        are busy and are hung up at once; every session's line names its node, the caller's address and
        its process, and whoever is turned away is logged too."""
        folder = self.folder("caps")
        server = self.server(folder, ["--nodes", "2/1"])
        first, server.first = server.first, None  # the server's first connection, from 127.0.0.1
        self.addCleanup(first.close)
        will_echo = b"\xff\xfb\x01"  # the door's first offer: its node is claimed by then
        first.settimeout(h.PAGE_WAIT)
        received = b""
        while will_echo not in received:
            chunk = first.recv(4096)
            self.assertTrue(chunk, f"the first caller was hung up after {received!r}")
            received += chunk
        busy = b"All nodes are busy, try later.\r\n"
        sessions = [first]
        for source, turned_away in (("127.0.0.1", True), ("127.0.0.2", False), ("127.0.0.3", True)):
            with self.subTest(source=source):
                caller = server.connect_raw(source)
                self.addCleanup(caller.close)
                caller.settimeout(h.PAGE_WAIT)
                received = b""
                while True:
                    chunk = caller.recv(4096)
                    received += chunk
                    if not chunk or not turned_away and will_echo in received:
                        break
                if turned_away:
                    # On a line of its own, behind the launcher's "Please wait. . ." when that came first.
                    self.assertIn(received, (busy, b"\r\nPlease wait. . .\r\n" + busy))
                else:
                    self.assertNotIn(b"busy", received)
                    sessions.append(caller)
        for caller in sessions:
            caller.close()
        lines = h.wait_log(folder.log, 4)
        self.assertEqual(len(lines), 4, [m.group(0) for m in lines])
        ended = sorted((m.group("reason"), m.group("peer"), int(m.group("node"))) for m in lines)
        self.assertEqual(ended, [("all nodes busy", "127.0.0.1", 0), ("all nodes busy", "127.0.0.3", 0),
                                 ("hang-up", "127.0.0.1", 1), ("hang-up", "127.0.0.2", 2)])
        self.assertEqual(len({m.group("pid") for m in lines}), 4, "one process each")
        for m in lines:
            self.assertIsNone(m.group("alias"), "no handle typed")
            # The end's moment with its zone: the same instant as the test's clock, give or take.
            ended_at = datetime.datetime.fromisoformat(m.group("time")).timestamp()
            self.assertLess(abs(time.time() - ended_at), 600, m.group(0))


class SessionEnds(DoorTestCase):
    def start_typing(self, folder, program, args=()):
        """A door with the handle half typed; returns it."""
        pages = full_pages()
        door = self.door(folder, program, ["--stdio", "--telnet"] + list(args), answers=VT_ANSWERS)
        h.wait_for_page(door.client, pages[0], "the first page", varying=h.unchecked_colours(pages, True)[0])
        door.client.send_keys("Nyx")
        door.client.wait_for_text("handle (Nyx", timeout=h.PAGE_WAIT)
        return door

    def test_session_cut_short(self):
        """The applicant's connection goes (closed, reset), the board hangs up (SIGHUP), or the
        applicant presses Ctrl-C: the door and all it started end soon, nothing is left behind, no
        file, and the log says why."""
        hup = f"signal {int(signal.SIGHUP)}"
        cases = [("appgen", "close", 1, "hang-up"), ("vaskapp", "close", 1, "hang-up"),
                 ("appgen", "reset", 1, "hang-up"), ("appgen", "half_close", 1, "half-close"),
                 ("appgen", "sighup", 128 + signal.SIGHUP, hup), ("vaskapp", "sighup", 128 + signal.SIGHUP, hup),
                 ("vaskapp", "ctrl_c", 128 + signal.SIGINT, "abandoned")]
        for program, how, status, outcome in cases:
            with self.subTest(program=program, how=how):
                folder = self.folder(f"cut-{how}")
                door = self.start_typing(folder, program)
                if how == "sighup":
                    door.process.send_signal(signal.SIGHUP)
                elif how == "ctrl_c":
                    door.client.send_keys(b"\x03")
                if how in ("sighup", "ctrl_c"):
                    h.wait_closed(door.client, timeout=10)
                elif how == "half_close":
                    door.client.sock.shutdown(socket.SHUT_WR)
                    h.wait_closed(door.client, timeout=10)
                else:
                    if how == "reset":
                        door.client.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    door.client.sock.close()
                # Within a second by the contract; the deadline allows for a busy machine.
                self.assertEqual(door.wait_gone(10), status)
                self.assertEqual(os.listdir(folder.out), [])
                self.assertOneLogLine(folder, outcome)
                self.assertEqual(os.listdir(folder.work), [], "the unpacked program stays behind")

    def test_idle_limit(self):
        """--idle 0.1 (6 s, less than the intro takes): the warning banner over the bottom row at
        once, then the line saying why; the door ends, no file, `idle limit`."""
        folder = self.folder("idle")
        door = self.door(folder, "appgen", ["--stdio", "--telnet", "--idle", "0.1"], answers=VT_ANSWERS)
        client = door.client
        client.wait_for(lambda c: "No key for a while: the session ends in 30 seconds." in c.dump()[24],
                        timeout=h.PAGE_WAIT)
        client.wait_for_text("; the session ends.", timeout=h.PAGE_WAIT)
        h.wait_closed(client)
        ended = time.monotonic()
        self.assertRegex("\n".join(client.dump()), r"No key for [0-9.]+ (minutes?|seconds); the session ends\.")
        self.assertGreaterEqual(ended - door.started, 6.0, "ended before the idle limit")
        self.assertEqual(door.wait_gone(10), 1)
        self.assertEqual(os.listdir(folder.out), [])
        self.assertOneLogLine(folder, "idle limit")


    def test_time_left_warning(self):
        """One minute left by the drop file: the warning over the bottom row at once."""
        folder = self.folder("time")
        door = self.door(folder, "appgen", door32=dict(real_name="Ada Vance", alias="Nyx Ray", minutes=1, node=2),
                         answers=VT_ANSWERS)
        door.client.wait_for(lambda c: "Your time on the board ends in a minute." in c.dump()[24],
                             timeout=h.PAGE_WAIT)
        door.client.sock.close()
        self.assertEqual(door.wait_gone(10), 1)
        self.assertOneLogLine(folder, "hang-up", alias="Nyx Ray", node=2)


class HostileCallers(DoorTestCase):
    def test_paste_into_a_full_field(self):
        """100,000 keys pasted into the handle field (27 long, 3 typed): the paste is cut where it
        arrives, the keys the field refuses ring one bell over the line, and F10 typed after the
        paste takes the applicant to the next page."""
        pages = full_pages()
        keys = h.key_script(FULL_KEYS)
        after_f10 = keys.index("{F10}") + 1
        folder = self.folder("paste")
        door = self.door(folder, "appgen", ["--stdio", "--telnet"], answers=VT_ANSWERS)
        client = door.client
        h.wait_for_page(client, pages[0], "the first page", varying=h.unchecked_colours(pages, True)[0])
        client.send_keys("Nyx")
        client.wait_for_text("handle (Nyx", timeout=h.PAGE_WAIT)
        bells = client.received.count(b"\a")
        h.in_parallel(lambda: client.send_keys("X" * 100000),
                      lambda: client.wait_for_text("Nyx" + "X" * 24, timeout=h.PAGE_WAIT))
        client.send_key("{F10}")
        h.wait_for_page(client, pages[after_f10], "the page after F10", colours=False)
        self.assertEqual(client.received.count(b"\a") - bells, 1, "one bell for the refused keys")


    def flood(self, folder, unit, limit=90):
        """A caller who sends unit over and over and reads nothing: until the door ends, or limit seconds.
        Returns the seconds it took, the door's own CPU seconds and its exit status."""
        ours, theirs = h._connected_pair(buffer=64 * 1024)
        self.addCleanup(ours.close)
        stderr = os.path.join(folder.path, "stderr")
        self.addCleanup(self.assertNoSanitizerReport, stderr)
        with open(stderr, "wb") as errors:
            process = subprocess.Popen([h.program_path("appgen"), "--stdio", "--telnet", "--out", folder.out,
                                        "--log", folder.log], stdin=theirs, stdout=theirs, stderr=errors,
                                       cwd=folder.work, env=dict(h.BOARD_ENVIRONMENT), start_new_session=True)
        theirs.close()
        self.addCleanup(lambda: process.poll() is None and process.kill())
        ours.settimeout(0.05)
        chunk = unit * (4096 // len(unit))
        started = time.monotonic()
        while time.monotonic() - started < limit:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid == process.pid:
                process.returncode = os.waitstatus_to_exitcode(status)
                return time.monotonic() - started, usage.ru_utime + usage.ru_stime, process.returncode
            try:
                ours.send(chunk)
            except (socket.timeout, BlockingIOError):
                pass
            except OSError:
                time.sleep(0.02)  # the door has closed; its end is reaped above
        self.fail(f"the door still ran after {limit} s of a flood")

    def test_protocol_flood(self):
        """Callers who send nothing but telnet protocol and read nothing: a flood of refusals ends at
        once, one of window sizes (an option the door agreed to) after 30 s; both are logged as
        hostile, and the door is read slowly meanwhile, so the flood costs it little CPU."""
        naws = bytes([255, 250, 31, 0, 80, 0, 25, 255, 240])
        cases = [("refusals", bytes([255, 253, 42, 255, 251, 86]), 25),
                 ("compression", bytes([255, 250, 86, 255, 240]), 25),
                 ("window sizes", naws, 75)]
        for what, unit, within in cases:
            with self.subTest(what):
                folder = self.folder("flood")
                seconds, cpu, status = self.flood(folder, unit)
                self.assertEqual(status, 1)
                self.assertLess(seconds, within)
                self.assertOneLogLine(folder, "hostile")
                self.assertEqual(os.listdir(folder.out), [])
                print(f"\n{what}: ended after {seconds:.1f} s, {cpu:.2f} s of CPU", file=sys.stderr)
                if what == "window sizes":
                    # Measured: about 5 % of a core under the sanitizers, start-up included; the bound allows
                    # for a busy machine.
                    self.assertLess(cpu / seconds, 0.25, f"{cpu:.2f} s of CPU in {seconds:.1f} s")

    def test_child_killed_outright(self):
        """The program behind vaskapp killed with SIGKILL (as the out-of-memory killer does): the
        launcher logs the end; a run folder left by a launcher that is gone is removed at the next
        start, the folder of one still running is not."""
        folder = self.folder("killed")
        gone = os.fork()
        if gone == 0:
            os._exit(0)
        os.waitpid(gone, 0)
        stale = os.path.join(folder.tmp, f".vaskrun-{gone}-Ab12Cd")
        running = os.path.join(folder.tmp, f".vaskrun-{os.getpid()}-Ef34Gh")
        for path in (stale, running):
            os.mkdir(path)
            with open(os.path.join(path, "SWAP.EXE"), "wb") as f:
                f.write(b"a program")
        door = self.door(folder, "vaskapp", door32=dict(real_name="Ada Vance", alias="Nyx Ray", node=4),
                         answers=VT_ANSWERS)
        door.client.wait_for_text("handle (Nyx Ray", timeout=h.PAGE_WAIT)
        with open(f"/proc/{door.process.pid}/task/{door.process.pid}/children") as f:
            children = [int(pid) for pid in f.read().split()]
        self.assertEqual(len(children), 1, children)
        os.kill(children[0], signal.SIGKILL)
        door.wait_gone(10)
        self.assertOneLogLine(folder, "signal 9", alias="Nyx Ray", node=4)
        self.assertEqual(sorted(os.listdir(folder.tmp)), [os.path.basename(running)])
        self.assertEqual(os.listdir(folder.work), [], "nothing of the run in the working folder")


    def test_file_that_cannot_be_created(self):
        """All 99 numbered names of the handle taken: the caller reads why, the log says file error
        and the reason, nothing is added to the out folder."""
        pages = full_pages()
        keys = h.key_script(FULL_KEYS)
        folder = self.folder("taken")
        taken = ["NyxRay.APP"] + [f"NyxRay.A{n:02}" for n in range(1, 100)]
        for name in taken:
            open(os.path.join(folder.out, name), "wb").close()
        door = self.door(folder, "appgen", ["--stdio", "--telnet"], answers=VT_ANSWERS)
        varying = h.unchecked_colours(pages, True)
        # The pages up to the file's writing, which ends the session before the last key waits.
        for n, key in enumerate(keys):
            try:
                h.wait_for_page(door.client, pages[n], f"key wait {n + 1} (then {key})", varying=varying[n])
            except AssertionError:
                if b"ERROR WRITING APPLICATION!" in bytes(door.client.received) and n >= len(keys) - 2:
                    break
                raise
            door.client.send_key(key)
        # Its own server (no drop file): the report stays on the screen until a key hangs up.
        door.client.wait_for_text(h.DISCONNECT_PROMPT, timeout=h.PAGE_WAIT)
        door.client.send_key("{Enter}")
        h.wait_closed(door.client)
        self.assertEqual(door.wait_gone(30), 17)
        received = bytes(door.client.received)
        self.assertIn(b"ERROR WRITING APPLICATION!", received)
        reason = "cannot create the application file NyxRay.APP: all 99 numbered names are taken"
        self.assertIn(reason.encode(), received)
        self.assertOneLogLine(folder, f"file error ({reason})", alias="Nyx Ray")
        self.assertEqual(sorted(os.listdir(folder.out)), sorted(taken))


class Terminals(DoorTestCase):
    def test_small_window(self):
        """A 60x20 window gets the notice inside it; growing to 80x25 brings the page."""
        pages = full_pages()
        folder = self.folder("small")
        door = self.door(folder, "appgen", ["--stdio", "--telnet"], answers=VT_ANSWERS, window=(60, 20))
        client = door.client
        client.wait_for_text("too small", timeout=h.PAGE_WAIT)
        rows = client.dump()
        shown = "\n".join(rows)
        self.assertTrue(all(line[60:].strip() == "" for line in rows), "drawn outside the 60 columns:\n" + shown)
        self.assertTrue(all(line.strip() == "" for line in rows[20:]), "drawn below the 20 rows:\n" + shown)
        client.resize(80, 25)
        h.wait_for_page(client, pages[0], "after the window grew", varying=h.unchecked_colours(pages, True)[0])
        client.send_key(h.key_script(FULL_KEYS)[0])
        h.wait_for_page(client, pages[1], "the first key", varying=h.unchecked_colours(pages, True)[1])

    def test_size_report_storm(self):
        """85 KB of window-size reports (two sizes by turns, as a window being dragged about) cost at
        most a page per frame: the door's output stays a small multiple of one page, and the key typed
        behind the storm still takes the applicant on."""
        pages = full_pages()
        folder = self.folder("storm")
        door = self.door(folder, "appgen", ["--stdio", "--telnet"], answers=VT_ANSWERS)
        client = door.client
        h.wait_for_page(client, pages[0], "the first page", varying=h.unchecked_colours(pages, True)[0])
        before = len(client.received)
        report = lambda w, r: bytes([255, 250, 31, 0, w, 0, r, 255, 240])  # noqa: E731
        storm = (report(100, 30) + report(80, 25)) * (85000 // 18)
        h.in_parallel(lambda: client.sock.sendall(storm + h.key_script(FULL_KEYS)[0].encode("cp437")),
                      lambda: h.wait_for_page(client, pages[1], "the key behind the storm",
                                              varying=h.unchecked_colours(pages, True)[1]))
        sent = len(client.received) - before
        print(f"\n{len(storm)} bytes of size reports: {sent} bytes out", file=sys.stderr)
        # Before, each report redrew the page: 16.8 MB out.
        self.assertLess(sent, 1_000_000)

    def test_start_up_answers(self):
        """Whatever a client answers to the start-up queries (or not at all), the first pages come
        right, no answer is typed into a field, and only a CTerm client gets fonts and palette."""
        pages = full_pages()
        first_key = h.key_script(FULL_KEYS)[0]
        cases = [
            ("silent", SILENT, False, False),
            ("vt", VT_ANSWERS, False, False),
            # A terminal that decodes UTF-8 gets UTF-8: the same pages.
            ("vt_utf8", VT_ANSWERS, False, False, "utf-8"),
            ("syncterm", SYNCTERM_ANSWERS, True, True),
            ("cterm_palette_only", {"\x1b[<c": "\x1b[<0;3c"}, False, True),
            ("cterm_fonts_only", {"\x1b[<c": "\x1b[<0;1;5c", "\x1b[=1n": None}, True, False),
            # No Font State Report: no free slot known, so the code page stand-ins.
            ("cterm_without_font_state", {"\x1b[<c": "\x1b[<0;1;5c"}, False, False),
        ]
        for name, answers, fonts, palette, *charset in cases:
            with self.subTest(client=name):
                folder = self.folder(name)
                door = self.door(folder, "appgen", ["--stdio", "--telnet"], answers=answers,
                                 charset=(charset or ["cp437"])[0])
                client = door.client
                varying = h.unchecked_colours(pages, not palette)
                for n in (0, 1):
                    h.wait_for_page(client, pages[n], f"{name} page {n + 1}", varying=varying[n], font=fonts)
                    if n == 0:
                        client.send_key(first_key)
                kinds = {e[0] for e in client.events}
                self.assertEqual("font" in kinds, fonts)
                self.assertEqual("select" in kinds, fonts)
                self.assertEqual("osc4" in kinds, palette)
                self.assertIn(("query", "\x1b[<c"), client.events)
                self.assertBbsOutput(client)
                # Only a terminal that says nothing of its code page is told how to switch.
                self.assertEqual(b"set your terminal to CP437" in client.received, name == "silent")

    def test_slow_link(self):
        """A client reading 1500 bytes a second through small socket buffers (the door's writes
        find no room): the door goes on and sends the screen as it is once there is room, so the
        pages come right and far fewer bytes than a fast client's; a key is answered at once."""
        pages = full_pages()
        varying = h.unchecked_colours(pages, False)
        fast = self.door(self.folder("fast"), "appgen", ["--stdio", "--telnet"], answers=SYNCTERM_ANSWERS)
        slow = self.door(self.folder("slow"), "appgen", ["--stdio", "--telnet"], answers=SYNCTERM_ANSWERS,
                         buffer=4096, rate=1500)
        h.in_parallel(*(lambda d=d: h.wait_for_page(d.client, pages[0], "the first page", varying=varying[0], font=True)
                        for d in (fast, slow)))
        # Its buffers and a reader that catches up after a pause take in much of the intro, whose frames
        # carry only what changed: how many frames a modem's line skips, the next test shows.
        self.assertLess(len(slow.client.received), len(fast.client.received),
                        "the slow client got every frame of the intro")
        slow.client.send_key(h.key_script(FULL_KEYS)[0])
        h.wait_for_page(slow.client, pages[1], "the first key", varying=varying[1], font=True)

    def test_modem_link(self):
        """Through a 9600 bit/s line (the benches' relay: a modem's pace and delay, no buffer to fool
        the door) the pages come right with most of the fades' steps skipped (palette entries, against
        a fast client's); the font would hold the line for almost six seconds: a SyncTERM-class client
        is sent the code page's stand-ins for the program's glyphs instead, on every page, and no font."""
        sys.path.insert(0, os.path.join(h.SOURCE, "bench", "door"))
        from link import Link
        pages = full_pages()
        varying = h.unchecked_colours(pages, False)
        fast = self.door(self.folder("fast"), "appgen", ["--stdio", "--telnet"], answers=SYNCTERM_ANSWERS)
        h.wait_for_page(fast.client, pages[0], "the fast client's first page", varying=varying[0], font=True)
        fast_steps = fast.client.received.count(b"\x1b]4;")
        folder = self.folder("modem")
        link = Link([h.program_path("appgen"), "--stdio", "--telnet", "--out", folder.out, "--log", folder.log],
                    9600, 0.05, kind="syncterm", cwd=folder.work, env=dict(h.BOARD_ENVIRONMENT, TMPDIR=folder.tmp))
        self.addCleanup(link.close)
        client = link.client
        for n in (0, 1):
            def right():
                return not h.page_differences(client, pages[n], varying=varying[n], font=False)
            self.assertTrue(link.run(right, timeout=h.PAGE_WAIT), f"page {n + 1}:\n" + "\n".join(
                h.page_differences(client, pages[n], varying=varying[n], font=False)))
            if n == 0:
                client.send_key(h.key_script(FULL_KEYS)[0])
        self.assertNotIn("font", {e[0] for e in client.events})
        steps = client.received.count(b"\x1b]4;")
        self.assertLess(steps, 0.5 * fast_steps, "palette entries sent: the modem's, a fast client's")
        self.assertGreater(steps, 0)


if __name__ == "__main__":
    if not h.BUILD:
        sys.exit("VASK_BUILD_DIR must name the build folder")
    unittest.main()

# SPDX-License-Identifier: GPL-2.0-or-later
"""A slow link between the door and the tests' telnet client, in one process: the door runs on a
real socket (a socket pair, or loopback TCP as under a telnet server), and a relay moves its bytes
at a modem's rate (bit/s / 10 bytes a second, 8N1) with a one-way delay each way into a client
whose emulator is fed at the moment each byte would arrive. The client answers the door's probes
as a SyncTERM-class or a plain ANSI terminal and keeps the font and palette it is sent."""
import collections
import os
import select
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "door"))
from telnet_client import SYNCTERM_ANSWERS, VT_ANSWERS, SILENT, TelnetClient  # noqa: E402

ANSI_TO_VGA = [0, 4, 2, 6, 1, 5, 3, 7]


class LinkClient(TelnetClient):
    """The client at the far end of the link. TelnetClient answers the door's queries as the kind of
    client it plays and keeps the font and palette it is sent; this one also counts what arrives."""

    def __init__(self, sock, kind="syncterm", **options):
        answers = {"syncterm": SYNCTERM_ANSWERS, "ansi": VT_ANSWERS, "silent": SILENT}[kind]
        super().__init__(sock, answers=answers, **options)
        self.on_screen_change = None
        self.arrived = 0         # bytes off the line, telnet layer included

    @property
    def bright_backgrounds(self):
        """Whether a cell has SGR 5 (with iCE colours a bright background; the emulator keeps it as
        blink, in the italics flag)."""
        return any(cell.italics for line in self.screen.buffer.values() for cell in line.values())

    def _feed(self, chunk):
        self.arrived += len(chunk)
        super()._feed(chunk)
        if self.on_screen_change:
            self.on_screen_change(self)

    def page_bytes(self):
        """The screen as 4000 bytes of CP437 character and VGA attribute, as a PC would hold it."""
        names = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
        out = bytearray()
        for row in range(self.screen.lines):
            line = self.screen.buffer[row]
            for column in range(self.screen.columns):
                c = line[column]
                try:
                    code = c.data.encode("cp437")[0] if c.data else 32
                except UnicodeEncodeError:
                    code = ord("?")
                fg = names.index(c.fg) if c.fg in names else 7
                bg = names.index(c.bg) if c.bg in names else 0
                if c.reverse:
                    fg, bg = bg, fg
                # The door blinks text itself (blank in the off phase).
                attribute = ANSI_TO_VGA[fg] | (8 if c.bold else 0) | ANSI_TO_VGA[bg] << 4
                out += bytes([code, attribute])
        return bytes(out)

    def palette_bytes(self):
        """The 16 colours in the attribute's order as the client shows them."""
        vga = [None] * 16
        for terminal, rgb in enumerate(self.palette):
            vga[ANSI_TO_VGA[terminal % 8] + (8 if terminal >= 8 else 0)] = rgb
        return bytes(v for rgb in vga for v in rgb)


class _Wire:
    """One direction of the link: bytes go onto the line in turn at `rate` bytes a second (None:
    no limit) and arrive `delay` seconds after their last bit; at most `buffer` bytes wait for the
    line (a modem's buffer), the rest stays with the sender."""

    def __init__(self, rate, delay, buffer):
        self.rate, self.delay, self.buffer = rate, delay, buffer
        self.line_free = 0.0
        self.arrivals = collections.deque()  # (time, bytes)
        self.bytes = 0
        self.first = None
        self.taken = []  # (time taken from the sender, bytes), kept when log is set
        self.log = False

    def room(self, now):
        if self.rate is None:
            return 1 << 16
        waiting = max(0.0, self.line_free - now) * self.rate
        return max(0, int(self.buffer - waiting))

    def when_room(self, now):
        if self.rate is None or self.room(now) > 0:
            return now
        return self.line_free - (self.buffer - 1) / self.rate

    def put(self, now, data):
        if not data:
            return
        if self.first is None:
            self.first = now
        self.bytes += len(data)
        if self.log:
            self.taken.append((now, data))
        if self.rate is None:
            self.arrivals.append((now + self.delay, data))
            return
        # Pieces of about 5 ms on the line, so the far side sees bytes arrive as they would.
        piece = max(1, int(self.rate * 0.005))
        start = max(now, self.line_free)
        for i in range(0, len(data), piece):
            part = data[i:i + piece]
            start += len(part) / self.rate
            self.arrivals.append((start + self.delay, part))
        self.line_free = start

    def due(self, now):
        out = bytearray()
        while self.arrivals and self.arrivals[0][0] <= now:
            out += self.arrivals.popleft()[1]
        return bytes(out)

    def next_arrival(self):
        return self.arrivals[0][0] if self.arrivals else None


class _ClientEnd:
    """The client's socket: what it sends goes onto the upstream wire."""

    def __init__(self, link):
        self.link = link

    def setblocking(self, flag):
        pass

    def sendall(self, data):
        self.link.up.put(time.monotonic(), bytes(data))

    def close(self):
        self.link.hang_up()


class Link:
    def __init__(self, door_command, bits_per_second=None, delay=0.0, kind="syncterm", transport="unix",
                 cwd=None, env=None, screen_log=False):
        rate = None if bits_per_second is None else bits_per_second / 10.0
        # The relay takes from a socket pair only about 10 ms of the line ahead; from TCP at least
        # 4 KiB, else the tiny receive window it keeps would stall the door's side for its timers.
        line_buffer = 0 if rate is None else max(64 if transport == "unix" else 4096, int(rate * 0.010))
        self.down = _Wire(rate, delay, line_buffer)   # door -> client
        self.up = _Wire(rate, delay, line_buffer)     # client -> door
        self.down.log = screen_log
        self.sock, theirs = self._connect(transport)
        self.process = subprocess.Popen(door_command, stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL,
                                        cwd=cwd, env=env)
        theirs.close()
        self.sock.setblocking(False)
        self.client = LinkClient(_ClientEnd(self), kind=kind)
        self.door_closed = False
        self.hung_up = False
        # (time, rows, bytes arrived) after each arrival that changed the screen's text
        self.screens = [] if screen_log else None
        if screen_log:
            self.client.on_screen_change = self._log_screen
        self._pending_up = bytearray()

    @staticmethod
    def _connect(transport):
        if transport == "unix":
            return socket.socketpair()
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        # On a real link the far end acknowledges bytes once they have crossed it; here the relay's
        # socket takes the least the kernel allows (a few KiB, like a modem's buffer), so what the
        # line has not taken stays unacknowledged with the door, where it can see it.
        ours = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        ours.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1)
        ours.connect(listener.getsockname())
        theirs, _ = listener.accept()
        listener.close()
        ours.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return ours, theirs

    def _log_screen(self, client):
        rows = tuple(client.screen.display)
        if not self.screens or self.screens[-1][1] != rows:
            self.screens.append((time.monotonic(), rows, client.arrived))

    def hang_up(self):
        if not self.hung_up:
            self.hung_up = True
            try:
                self.sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def run(self, until, timeout=60.0):
        """Moves bytes until until() holds; False at the deadline or when the door has gone."""
        deadline = time.monotonic() + timeout
        while True:
            if until():
                return True
            now = time.monotonic()
            if now > deadline or (self.door_closed and not self.down.arrivals):
                return until()
            wake = [deadline]
            for t in (self.down.next_arrival(), self.up.next_arrival()):
                if t is not None:
                    wake.append(t)
            readable = []
            if not self.door_closed and not self.hung_up:
                if self.down.room(now) > 0:
                    readable = [self.sock]
                else:
                    wake.append(self.down.when_room(now))
            writable = [self.sock] if self._pending_up and not self.hung_up else []
            timeout_s = max(0.0, min(wake) - now)
            r, w, _ = select.select(readable, writable, [], timeout_s)
            now = time.monotonic()
            if r:
                try:
                    data = self.sock.recv(max(1, min(65536, self.down.room(now))))
                except (BlockingIOError, InterruptedError):
                    data = None
                except ConnectionResetError:
                    data = b""
                if data == b"":
                    self.door_closed = True
                elif data:
                    self.down.put(now, data)
            arrived = self.down.due(now)
            if arrived and not self.hung_up:
                self.client._feed(arrived)
            self._pending_up += self.up.due(now)
            if self._pending_up and not self.hung_up:
                try:
                    sent = self.sock.send(self._pending_up)
                    del self._pending_up[:sent]
                except (BlockingIOError, InterruptedError):
                    pass
                except (BrokenPipeError, ConnectionResetError):
                    self._pending_up.clear()

    def wait(self, seconds):
        end = time.monotonic() + seconds
        self.run(lambda: time.monotonic() >= end, timeout=seconds)

    def close(self, timeout=20.0):
        """Hangs up and returns the door's exit status (None if it had to be killed)."""
        self.hang_up()
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None
        finally:
            self.sock.close()

# SPDX-License-Identifier: GPL-2.0-or-later
"""A telnet client of the tests' own, independent of the door's writer: it negotiates as a
SyncTERM-class client would, sends keys, and feeds everything it receives, read as CP437, into
pyte's terminal emulator, whose 80x25 cells it can dump."""
import select
import socket
import time

import pyte

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31
TTYPE_IS, TTYPE_SEND = 0, 1


class TelnetClient:
    def __init__(self, sock, columns=80, rows=25, terminal_type="SYNCTERM", window=None):
        self.sock = sock
        self.sock.setblocking(False)
        self.terminal_type = terminal_type
        # The size the client reports may differ from the emulator's (a small window).
        self.window = window or (columns, rows)
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.received = bytearray()      # data bytes after the telnet layer
        self.negotiation = []            # (command, option) as they came
        self.closed = False
        self._state = "data"
        self._command = 0
        self._sub = bytearray()

    # -- sending
    def send_raw(self, data):
        try:
            self.sock.sendall(bytes(data))
        except (BrokenPipeError, ConnectionResetError):
            self.closed = True
            raise

    def send_keys(self, data):
        """Sends key bytes as a telnet client does: 0xFF doubled, CR as CR NUL."""
        if isinstance(data, str):
            data = data.encode("cp437")
        out = bytearray()
        for b in data:
            if b == IAC:
                out += bytes([IAC, IAC])
            elif b == 13:
                out += bytes([13, 0])
            else:
                out.append(b)
        self.send_raw(out)

    def _answer(self, data):
        """Protocol answers while reading: a peer gone is found by the reading, not here."""
        if self.closed:
            return
        try:
            self.send_raw(data)
        except ConnectionError:
            pass

    def _reply(self, command, option):
        self._answer(bytes([IAC, command, option]))

    def _send_size(self):
        w, h = self.window
        payload = bytearray()
        for b in (w >> 8, w & 255, h >> 8, h & 255):
            payload += bytes([b, b]) if b == IAC else bytes([b])
        self._answer(bytes([IAC, SB, NAWS]) + payload + bytes([IAC, SE]))

    # -- receiving
    def _negotiate(self, command, option):
        self.negotiation.append((command, option))
        if command == DO:
            if option in (NAWS, TTYPE, BINARY, SGA):
                self._reply(WILL, option)
                if option == NAWS:
                    self._send_size()
            else:
                self._reply(WONT, option)
        elif command == WILL:
            self._reply(DO if option in (ECHO, SGA, BINARY) else DONT, option)

    def _subnegotiation(self, data):
        if len(data) >= 2 and data[0] == TTYPE and data[1] == TTYPE_SEND:
            self._answer(bytes([IAC, SB, TTYPE, TTYPE_IS]) + self.terminal_type.encode("ascii") + bytes([IAC, SE]))

    def _feed(self, chunk):
        data = bytearray()
        for b in chunk:
            if self._state == "data":
                if b == IAC:
                    self._state = "iac"
                else:
                    data.append(b)
            elif self._state == "iac":
                if b == IAC:
                    data.append(IAC)
                    self._state = "data"
                elif b in (DO, DONT, WILL, WONT):
                    self._command = b
                    self._state = "option"
                elif b == SB:
                    self._sub = bytearray()
                    self._state = "sub"
                else:
                    self._state = "data"
            elif self._state == "option":
                self._negotiate(self._command, b)
                self._state = "data"
            elif self._state == "sub":
                if b == IAC:
                    self._state = "sub_iac"
                else:
                    self._sub.append(b)
            elif self._state == "sub_iac":
                if b == SE:
                    self._subnegotiation(self._sub)
                    self._state = "data"
                else:
                    self._sub.append(b)
                    self._state = "sub"
        self.received += data
        self.stream.feed(bytes(data).decode("cp437"))

    def pump(self, timeout=0.05):
        """Reads what has arrived within timeout seconds; False once the peer has closed."""
        if self.closed:
            return False
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = self.sock.recv(65536)
        except (BlockingIOError, InterruptedError):
            return True
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self._feed(chunk)
        return True

    def wait_for(self, condition, timeout=20.0):
        """Reads until condition(self) holds; a generous deadline for a busy machine."""
        deadline = time.monotonic() + timeout
        while not condition(self):
            if time.monotonic() > deadline:
                raise TimeoutError("condition not met; screen:\n" + "\n".join(self.dump()))
            if not self.pump() and not condition(self):
                raise ConnectionError("peer closed; screen:\n" + "\n".join(self.dump()))
        return True

    def wait_for_text(self, text, timeout=20.0):
        return self.wait_for(lambda c: any(text in line for line in c.dump()), timeout)

    def dump(self):
        """The emulator's rows as text."""
        return list(self.screen.display)

    def cell(self, column, row):
        """1-based cell: (character, foreground, background, bold, blink)."""
        c = self.screen.buffer[row - 1][column - 1]
        return c.data, c.fg, c.bg, c.bold, c.blink


def connect(host, port, **options):
    return TelnetClient(socket.create_connection((host, port)), **options)

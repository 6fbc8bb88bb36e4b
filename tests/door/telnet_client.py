# SPDX-License-Identifier: GPL-2.0-or-later
"""A telnet client of the tests' own, independent of the door's writer: it negotiates as a
SyncTERM-class client would, sends keys, and feeds everything it receives, read as CP437, into
pyte's terminal emulator, whose 80x25 cells it can dump. As a CTerm-class client it answers the
start-up queries it is given answers for, and keeps the fonts, font choices and palette entries it is
sent (pyte knows none of them)."""
import base64
import codecs
import re
import select
import socket
import time

import pyte

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
BINARY, ECHO, SGA, TTYPE, NAWS = 0, 1, 3, 24, 31
TTYPE_IS, TTYPE_SEND = 0, 1

# Answers to the start-up queries (CTerm probe, DA1), by client.
# CURSOR_REPORT: answered with where the cursor stands, as every terminal does.
CURSOR_REPORT = "\x1b[6n"
SYNCTERM_ANSWERS = {"\x1b[<c": "\x1b[<0;1;3;5c", "\x1b[c": "\x1b[=67;84;101;114;109;1;316c",
                    "\x1b[=1n": None, CURSOR_REPORT: None}
# Slots below this hold SyncTERM 1.8's own fonts.
FIRST_FREE_FONT_SLOT = 46
VT_ANSWERS = {"\x1b[c": "\x1b[?1;2c", CURSOR_REPORT: None}
SILENT = {}

# The VGA's 16 colours in SGR order (black, red, green, brown, blue, magenta, cyan, white; bright).
STANDARD_PALETTE = [(0, 0, 0), (0xAA, 0, 0), (0, 0xAA, 0), (0xAA, 0x55, 0), (0, 0, 0xAA), (0xAA, 0, 0xAA),
                    (0, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA), (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55),
                    (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55), (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF),
                    (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF)]
COLOUR_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]

# Telnet sends of the PC keys a key script names, as SyncTERM sends them.
KEY_BYTES = {"Enter": b"\r", "Esc": b"\x1b", "BS": b"\x08", "Tab": b"\t", "Space": b" ",
             "F1": b"\x1bOP", "F2": b"\x1bOQ", "F3": b"\x1bOR", "F4": b"\x1bOS", "F5": b"\x1b[15~",
             "F6": b"\x1b[17~", "F7": b"\x1b[18~", "F8": b"\x1b[19~", "F9": b"\x1b[20~", "F10": b"\x1b[21~",
             "Up": b"\x1b[A", "Down": b"\x1b[B", "Right": b"\x1b[C", "Left": b"\x1b[D", "Home": b"\x1b[H",
             "End": b"\x1b[K", "Ins": b"\x1b[@", "Del": b"\x7f"}


class VgaScreen(pyte.Screen):
    """pyte with colours as a PC terminal takes them: 30-37 with bold (1) bright, 90-97 bright
    whatever bold says (pyte would keep such a colour bright after a later 30-37), blink (5) kept
    in the italics flag, which nothing else uses."""

    def select_graphic_rendition(self, *attrs, **kwargs):
        a = self.cursor.attrs
        fg, bg, bold, blink, reverse = a.fg, a.bg, a.bold, a.italics, a.reverse
        attrs = list(attrs) or [0]
        i = 0
        while i < len(attrs):
            n = attrs[i]
            i += 1
            if n == 0:
                fg, bg, bold, blink, reverse = "default", "default", False, False, False
            elif n in (1, 22):
                bold = n == 1
            elif n in (5, 6, 25):
                blink = n != 25
            elif n in (7, 27):
                reverse = n == 7
            elif 30 <= n <= 37 or 90 <= n <= 97:
                fg = ("bright" if n >= 90 else "") + COLOUR_NAMES[n % 10]
            elif 40 <= n <= 47 or 100 <= n <= 107:
                bg = ("bright" if n >= 100 else "") + COLOUR_NAMES[n % 10]
            elif n in (39, 49):
                fg, bg = ("default", bg) if n == 39 else (fg, "default")
            elif n in (38, 48) and i < len(attrs):
                if attrs[i] == 5 and i + 1 < len(attrs):
                    value, i = pyte.graphics.FG_BG_256[attrs[i + 1]], i + 2
                elif attrs[i] == 2 and i + 3 < len(attrs):
                    value, i = "%02x%02x%02x" % tuple(attrs[i + 1:i + 4]), i + 4
                else:
                    break
                fg, bg = (value, bg) if n == 38 else (fg, value)
        self.cursor.attrs = a._replace(fg=fg, bg=bg, bold=bold, italics=blink, reverse=reverse)


class TelnetClient:
    def __init__(self, sock, columns=80, rows=25, terminal_type="SYNCTERM", window=None, answers=SILENT,
                 rate=None, charset="cp437"):
        self.sock = sock
        self.sock.setblocking(False)
        self.terminal_type = terminal_type
        # The size the client reports may differ from the emulator's (a small window).
        self.window = window or (columns, rows)
        self.screen = VgaScreen(columns, rows)
        self.stream = pyte.Stream(self.screen)
        self.received = bytearray()      # data bytes after the telnet layer
        self.negotiation = []            # (command, option) as they came
        self.closed = False
        self.answers = dict(answers)
        # How the terminal decodes what it receives: a code page terminal, or UTF-8.
        self._decoder = codecs.getincrementaldecoder(charset)(errors="replace")
        # CTerm state: uploaded fonts by slot, the font shown, palette entries (SGR order), and every
        # control string in order: ("query", seq), ("font", slot), ("select", page, slot), ("osc4", n),
        # ("osc104",).
        self.fonts = {}
        self.font_slot = 0
        self.font_selection = 99  # result of the last font selection, as the Font State Report gives it
        self.palette = list(STANDARD_PALETTE)
        self.events = []
        self._state = "data"
        self._command = 0
        self._sub = bytearray()
        self._pending = ""
        # A slow link: at most rate bytes a second are read (None: as fast as they come).
        self.rate = rate
        self._rate_start = time.monotonic()
        self._read = 0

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

    def send_key(self, name):
        """A key as a key script names it: {Name} or one character."""
        self.send_keys(KEY_BYTES[name[1:-1]] if len(name) > 2 and name[0] == "{" else name.encode("cp437"))

    def resize(self, columns, rows):
        """The user changes the window: a new NAWS report."""
        self.window = (columns, rows)
        self._send_size()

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
        self._display(self._decoder.decode(bytes(data)))

    # Control strings of CTerm-class clients: device control (fonts), OSC (palette), CSI with a space
    # before the final (font choice) and the start-up queries; the rest goes to pyte.
    _CSI = re.compile(r"\x1b\[([\x30-\x3f]*)([\x20-\x2f]*)([\x40-\x7e])")

    def _display(self, text):
        text = self._pending + text
        self._pending = ""
        at = 0
        while True:
            escape = text.find("\x1b", at)
            if escape < 0:
                self.stream.feed(text[at:])
                return
            self.stream.feed(text[at:escape])
            if escape + 1 >= len(text):
                self._pending = text[escape:]
                return
            kind = text[escape + 1]
            if kind in "P]":
                # Ended by ST; an OSC also by BEL.
                ends = [text.find("\x1b\\", escape + 2)] + ([text.find("\x07", escape + 2)] if kind == "]" else [])
                ends = [e for e in ends if e >= 0]
                if not ends:
                    self._pending = text[escape:]
                    return
                end = min(ends)
                self._control_string(kind, text[escape + 2:end])
                at = end + (1 if text[end] == "\x07" else 2)
            elif kind == "[":
                match = self._CSI.match(text, escape)
                if not match:
                    if re.fullmatch(r"\x1b\[[\x20-\x3f]*", text[escape:]):
                        self._pending = text[escape:]
                        return
                    self.stream.feed(text[escape:escape + 2])
                    at = escape + 2
                    continue
                self._csi(match.group(0), match.group(1), match.group(2), match.group(3))
                at = match.end()
            else:
                self.stream.feed(text[escape:escape + 2])
                at = escape + 2

    def _csi(self, whole, parameters, intermediates, final):
        if whole in ("\x1b[<c", "\x1b[c", "\x1b[0c"):
            self.events.append(("query", whole))
            if whole in self.answers:
                self._answer(self.answers[whole].encode("ascii"))
        elif intermediates == " " and final == "D":
            page, slot = (int(p or 0) for p in (parameters.split(";") + ["0"])[:2])
            self.events.append(("select", page, slot))
            if slot < 43 or slot in self.fonts:
                self.font_slot = slot
                self.font_selection = 0
            else:
                self.font_selection = 1
        elif whole == CURSOR_REPORT and whole in self.answers:
            self.events.append(("query", whole))
            self._answer(("\x1b[%d;%dR" % (self.screen.cursor.y + 1, self.screen.cursor.x + 1)).encode("ascii"))
        elif whole == "\x1b[=1n" and whole in self.answers:
            self.events.append(("query", whole))
            self._answer(("\x1b[=1;%d;%d;%d;0;0;0n" % (FIRST_FREE_FONT_SLOT, self.font_selection,
                                                       self.font_slot)).encode("ascii"))
        elif intermediates or parameters[:1] in ("<", "=", ">"):
            self.events.append(("csi", whole))  # pyte would print some of these
        else:
            self.stream.feed(whole)

    def _control_string(self, kind, body):
        if kind == "P":
            parts = body.split(":")
            if len(parts) == 4 and parts[0] == "CTerm" and parts[1] == "Font":
                self.fonts[int(parts[2])] = base64.b64decode(parts[3], validate=True)
                self.events.append(("font", int(parts[2])))
            else:
                self.events.append(("dcs", body))
        elif body.startswith("4;"):
            fields = body.split(";")
            for n, value in zip(fields[1::2], fields[2::2]):
                colour = re.fullmatch(r"rgb:([0-9a-fA-F]{2})/([0-9a-fA-F]{2})/([0-9a-fA-F]{2})", value)
                if colour and 0 <= int(n) < 16:
                    self.palette[int(n)] = tuple(int(c, 16) for c in colour.groups())
                self.events.append(("osc4", int(n), value))
        elif body == "104":
            self.palette = list(STANDARD_PALETTE)
            self.events.append(("osc104",))
        else:
            self.events.append(("osc", body))

    def pump(self, timeout=0.05):
        """Reads what has arrived within timeout seconds; False once the peer has closed."""
        if self.closed:
            return False
        size = 65536
        if self.rate:
            size = int((time.monotonic() - self._rate_start) * self.rate) - self._read
            if size < 1:
                time.sleep(min(timeout, (1 - size) / self.rate))
                return True
        ready, _, _ = select.select([self.sock], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = self.sock.recv(min(size, 65536))
        except (BlockingIOError, InterruptedError):
            return True
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self._read += len(chunk)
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
        return c.data, c.fg, c.bg, c.bold, c.italics

    def cell_colours(self, column, row):
        """1-based cell: the RGB this client shows for its foreground and background, and blink."""
        c = self.screen.buffer[row - 1][column - 1]
        fg, bg = self._rgb(c.fg, 7, 8 if c.bold else 0), self._rgb(c.bg, 0, 0)
        return (bg, fg, c.italics) if c.reverse else (fg, bg, c.italics)

    def _rgb(self, name, default, bright):
        if name == "default":
            return self.palette[default + bright]
        if name.startswith("bright") and name[6:] in COLOUR_NAMES:
            return self.palette[COLOUR_NAMES.index(name[6:]) + 8]
        if name in COLOUR_NAMES:
            return self.palette[COLOUR_NAMES.index(name) + bright]
        return tuple(int(name[i:i + 2], 16) for i in (0, 2, 4))  # 24-bit or 256-colour SGR


def connect(host, port, **options):
    return TelnetClient(socket.create_connection((host, port)), **options)

# SPDX-License-Identifier: GPL-2.0-or-later
"""What the door's end-to-end tests share: the expected pages of a key script from a headless run,
the door started over a real TCP connection (standard streams, a DOOR32.SYS socket, or under
systemd-socket-activate), a whole interview typed page by page, and the session log."""
import glob
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

from telnet_client import STANDARD_PALETTE, TelnetClient

BUILD = os.environ.get("VASK_BUILD_DIR", "")
SOURCE = os.environ.get("VASK_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))

# systemd-socket-activate hands its children no more than this (the telnet server's doors get it).
PLAIN_ENVIRONMENT = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": "/nonexistent", "TERM": "xterm"}
# A board started from a login session passes its doors a shell as well.
BOARD_ENVIRONMENT = dict(PLAIN_ENVIRONMENT, SHELL="/bin/sh")

# The session log's line: end time, length, node, peer, pid, alias (None for '-') and why it ended.
LOG_LINE = re.compile(r'^(?P<time>\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d) (?P<minutes>\d+)m(?P<seconds>\d+)s '
                      r'node (?P<node>\d+) peer (?P<peer>\S+) pid (?P<pid>\d+) alias (?:-|"(?P<alias>[^"\n]*)") '
                      r'(?P<reason>.+)$')

PAGE_WAIT = 60.0  # seconds for one page on a busy machine


def data_path(*parts):
    return os.path.join(SOURCE, "tests", "data", *parts)


def program_path(name):
    return os.path.join(BUILD, name)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# -- the expected pages

KEY_TOKEN = re.compile(r"\{\{|\{[A-Za-z0-9]+\}|.", re.S)


def key_script(path):
    """The keys of a key script, each as the script names it ("a", "{Enter}")."""
    text = read(path).decode("cp437").replace("\r", "").replace("\n", "")
    return ["{" if k == "{{" else k for k in KEY_TOKEN.findall(text)]


class Page:
    """What the program shows at one key wait: cells, the 16 attribute colours, cursor, font."""

    def __init__(self, data):
        self.cells = data[:4000]
        self.colours = [tuple(data[4000 + 3 * i:4003 + 3 * i]) for i in range(16)]
        self.cursor = (data[4048], data[4049], bool(data[4050]))
        self.font = data[4051:4051 + 4096]
        self.loaded = {code for code in range(256) if data[8147 + code]}

    def code(self, column, row):
        return self.cells[((row - 1) * 80 + column - 1) * 2]

    def attribute(self, column, row):
        return self.cells[((row - 1) * 80 + column - 1) * 2 + 1]

    def text(self):
        return "\n".join("".join((shown_char(self.code(c, r)) or "?")[0] for c in range(1, 81)) for r in range(1, 26))


def headless_pages(keys_path, door_args=(), expect_file=None, written=None):
    """The pages the program shows at each key wait (and at its end) when typed the script, from
    the headless display; the application file it wrote must equal expect_file when given, and goes
    into the dict `written` (name: bytes) when one is given."""
    work = tempfile.mkdtemp(prefix="vask-door-pages-")
    try:
        os.mkdir(os.path.join(work, "out"))
        args = [program_path("tests/door_page_dump"), keys_path, os.path.join(work, "pages")] + list(door_args)
        run = subprocess.run(args, cwd=os.path.join(work, "out"), capture_output=True, timeout=120,
                             env=dict(PLAIN_ENVIRONMENT))
        if run.returncode != 0:
            raise RuntimeError(f"door_page_dump ended with {run.returncode}: {run.stderr.decode()}")
        pages = [Page(read(p)) for p in sorted(glob.glob(os.path.join(work, "pages", "*.page")))]
        if written is not None:
            for name in os.listdir(os.path.join(work, "out")):
                written[name] = read(os.path.join(work, "out", name))
        if expect_file:
            written = os.listdir(os.path.join(work, "out"))
            if len(written) != 1 or read(os.path.join(work, "out", written[0])) != read(expect_file):
                raise RuntimeError(f"the headless run of {keys_path} did not write the golden file: {written}")
        return pages
    finally:
        shutil.rmtree(work, ignore_errors=True)


def shown_char(code):
    """The characters a CP437 client may show for a code on the page (blanks are interchangeable);
    None for a control-range code, which the door has to replace by a look-alike of its choosing."""
    if code in (0, 0x20, 0xFF):
        return " \xa0"
    if code < 0x20 or code == 0x7F:
        return None
    return bytes([code]).decode("cp437")


def varying_colours(pages):
    """For each page, the attribute colours that changed on some key wait up to it: they follow the
    program's real time (the menu's colour cycle), which the headless run does not keep."""
    result, changed = [], set()
    for before, page in zip([pages[0]] + pages, pages):
        changed |= {i for i in range(16) if page.colours[i] != before.colours[i]}
        result.append(frozenset(changed))
    return result


def close_colour(a, b):
    return all(abs(x - y) <= 2 for x, y in zip(a, b))


def cell_differences(client, page, column, row, varying):
    """How one cell's colours differ: what a blank shows in its foreground, or a full block in its
    background, is not looked at."""
    code, attribute = page.code(column, row), page.attribute(column, row)
    fg, bg, blink = client.cell_colours(column, row)
    want_fg, want_bg = page.colours[attribute & 15], page.colours[(attribute >> 4) & 7]
    blank = code in (0, 0x20, 0xFF)
    found = []
    if not blank and attribute & 15 not in varying and not close_colour(fg, want_fg):
        found.append(f"foreground {fg} shown, {want_fg} expected")
    if code != 0xDB and (attribute >> 4) & 7 not in varying and not close_colour(bg, want_bg):
        found.append(f"background {bg} shown, {want_bg} expected")
    if not blank and blink != bool(attribute & 0x80):
        found.append(f"blink {blink} shown, {not blink} expected")
    return found


# The label a key cap's code page stand-in reads as, over the blanks before the cap.
KEY_CAP_LABELS = {0xD4: "F10"}
# The last line of a session no board takes over, on the row below the last page.
DISCONNECT_PROMPT = "Press a key to disconnect."
# Under a drop file: the board takes the caller back after a key or BOARD_WAIT seconds.
RETURN_PROMPT = "Press a key to return to the board."
BOARD_WAIT = 10.0


def key_cap_labels(page, row):
    """Columns of the row that a key cap's label covers, with the character each must show."""
    labels = {}
    for column in range(1, 81):
        label = KEY_CAP_LABELS.get(page.code(column, row)) if page.code(column, row) in page.loaded else None
        if label:
            for i, ch in enumerate(label):
                labels[column - len(label) + 1 + i] = ch
    return labels


def last_text_row(page):
    return max((r for r in range(1, 26) if any(page.code(c, r) not in (0, 0x20, 0xFF) for c in range(1, 81))),
               default=0)


def page_differences(client, page, varying=frozenset(), colours=True, cursor=True, font=False, limit=8,
                     skip_rows=()):
    """How the client's screen differs from the page: characters, colours (RGB as the client shows
    them: SGR colour through its palette), blink, cursor, and with font True the glyphs of the font
    selected in the client. With font False the client has only its own code page: a code whose
    glyph the program replaced must come as some other printable character (the code's own would
    show the wrong picture)."""
    found = []
    buffer = client.screen.buffer
    for row in range(1, 26):
        if row in skip_rows:
            continue
        labels = {} if font else key_cap_labels(page, row)
        for column in range(1, 81):
            code = page.code(column, row)
            want, got = shown_char(code), buffer[row - 1][column - 1].data
            if column in labels:
                if got != labels[column]:
                    found.append(f"row {row} column {column}: {got!r} shown, {labels[column]!r} of a key cap expected")
            elif code in page.loaded and not font:
                if len(got) != 1 or got == want or not got.isprintable():
                    found.append(f"row {row} column {column}: {got!r} shown for the program's glyph {code:#x}")
            elif want is not None and (len(got) != 1 or got not in want):
                found.append(f"row {row} column {column}: {got!r} shown, {want[0]!r} expected")
            elif colours:
                found += [f"row {row} column {column} {got!r}: {d}"
                          for d in cell_differences(client, page, column, row, varying)]
            if len(found) >= limit:
                return found
    if cursor:
        column, row, visible = page.cursor
        shown, at = not client.screen.cursor.hidden, (client.screen.cursor.x, client.screen.cursor.y)
        if shown != visible or (visible and at != (column, row)):
            found.append(f"cursor at column {at[0] + 1} row {at[1] + 1} {'shown' if shown else 'hidden'}, "
                         f"expected column {column + 1} row {row + 1} {'shown' if visible else 'hidden'}")
    if font:
        found += font_differences(client, page)
    return found


def font_differences(client, page):
    """Codes on the page whose glyph in the client's selected font is not the program's: its own
    code page font (slot 0) is right for the codes the program left alone."""
    shown = {page.code(c, r) for c in range(1, 81) for r in range(1, 26)}
    if client.font_slot == 0:
        wrong = sorted(shown & page.loaded)
    else:
        glyphs = client.fonts.get(client.font_slot, b"")
        wrong = sorted(c for c in shown if glyphs[c * 16:c * 16 + 16] != page.font[c * 16:c * 16 + 16])
    if not wrong:
        return []
    return [f"font slot {client.font_slot} (uploaded: {sorted(client.fonts)}) shows other glyphs than the "
            f"program's for {', '.join(hex(c) for c in wrong[:8])}"]


def wait_for_page(client, page, what, timeout=PAGE_WAIT, **compare):
    """Reads until the client's screen equals the page; an AssertionError saying how it differs."""
    deadline = time.monotonic() + timeout
    while True:
        differences = page_differences(client, page, **compare)
        if not differences:
            return
        if time.monotonic() > deadline or (not client.pump() and page_differences(client, page, **compare)):
            raise AssertionError(f"{what}: the client's screen is not the program's page "
                                 f"({'connection closed' if client.closed else 'timed out'}):\n  "
                                 + "\n  ".join(page_differences(client, page, **compare)) +
                                 "\nclient:\n" + "\n".join(client.dump()) + "\nprogram:\n" + page.text())


def unchecked_colours(pages, sixteen):
    """Per page, the attribute colours not to compare: those that follow real time, and for a
    client of 16 colours those that are none of the 16 (the door picks a near one)."""
    varying = varying_colours(pages)
    if not sixteen:
        return varying
    return [v | {i for i in range(16) if page.colours[i] not in STANDARD_PALETTE} for v, page in zip(varying, pages)]


def type_script(client, pages, keys, colours=True, font=False, sixteen=False, own_server=False, prompt=None):
    """Types each key when the client shows the page of its key wait, so no key is typed ahead into
    a flush of the program's key buffer; every page checked on the way; then the last page (and
    with own_server the prompt to disconnect, or the prompt given, on the row below it)."""
    if own_server:
        prompt = DISCONNECT_PROMPT
    assert len(pages) == len(keys) + 1, (len(pages), len(keys))
    varying = unchecked_colours(pages, sixteen)
    for n, key in enumerate(keys):
        wait_for_page(client, pages[n], f"key wait {n + 1} (then {key})", varying=varying[n], colours=colours,
                      font=font)
        client.send_key(key)
    # The end: the client is given its own cursor back, below the page.
    prompt_row = last_text_row(pages[-1]) + 1
    wait_for_page(client, pages[-1], "the end", varying=varying[-1], colours=colours, cursor=False,
                  skip_rows=(prompt_row,) if prompt else ())
    if prompt:
        client.wait_for(lambda c: c.dump()[prompt_row - 1].rstrip() == prompt)


def in_parallel(*steps):
    """Runs each step in a thread of its own (a client answers only while it is read); the first
    failure is raised once all have ended."""
    failures = []

    def run(step):
        try:
            step()
        except Exception as e:  # raised in the caller's thread below
            failures.append(e)

    threads = [threading.Thread(target=run, args=(step,)) for step in steps]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        raise failures[0]


def wait_closed(client, timeout=PAGE_WAIT):
    deadline = time.monotonic() + timeout
    while client.pump(0.1):
        if time.monotonic() > deadline:
            raise AssertionError("the door did not close the connection:\n" + "\n".join(client.dump()))


def wait_until(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"no {what} within {timeout} s")
        time.sleep(0.02)


# -- what went over the wire

SGR = re.compile(rb"\x1b\[([0-9;:]*)m")
# What every BBS client reads: reset, bold, blink (iCE: bright background), the 8 colours, defaults.
BBS_SGR = {0, 1, 5, 22, 25, 39, 49} | set(range(30, 38)) | set(range(40, 48))


def foreign_sgr(received):
    """SGR parameters outside the BBS form (aixterm brights, 256 or 24-bit colours, ...)."""
    found = set()
    for match in SGR.finditer(bytes(received)):
        found |= {int(p or 0) for p in re.split(rb"[;:]", match.group(1))} - BBS_SGR
    return found


def sanitizer_report(stderr_path):
    """A sanitizer's report in a door's standard error (the test build), or None. Its exit status
    alone would not tell: it is 1, as a lost connection's."""
    text = read(stderr_path).decode("utf-8", "replace") if os.path.exists(stderr_path) else ""
    return text if "Sanitizer" in text or "runtime error:" in text else None


# -- drop files and the session log

def door32_sys(path, socket_fd, real_name, alias, minutes=30, node=1, comm_type=2):
    lines = [str(comm_type), str(socket_fd), "38400", "Dead Pixel Alley", "7", real_name, alias, "50",
             str(minutes), "1", str(node)]
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


def log_lines(path):
    """The session log's lines, each matched against the line's format (an AssertionError if not)."""
    if not os.path.exists(path):
        return []
    lines = read(path).decode("utf-8", "replace").splitlines()
    for line in lines:
        if not LOG_LINE.match(line):
            raise AssertionError(f"a session log line out of form: {line!r}")
    return [LOG_LINE.match(line) for line in lines]


def wait_log(path, count, timeout=PAGE_WAIT):
    wait_until(lambda: len(log_lines(path)) >= count, timeout, f"{count} session log line(s) in {path}")
    return log_lines(path)


# -- the door over a connection

class Folder:
    """A fresh working folder with out/ and the log's path; removed by close()."""

    def __init__(self, name):
        self.path = tempfile.mkdtemp(prefix=f"vask-door-{name}-")
        self.work = os.path.join(self.path, "work")
        self.out = os.path.join(self.path, "out")
        self.log = os.path.join(self.path, "door.log")
        # The door's $TMPDIR, where the launcher unpacks the program for the run.
        self.tmp = os.path.join(self.path, "tmp")
        os.mkdir(self.work)
        os.mkdir(self.out)
        os.mkdir(self.tmp)

    def close(self):
        shutil.rmtree(self.path, ignore_errors=True)


def _connected_pair(buffer=None):
    """Our end and the door's of a loopback TCP connection; buffer: both ends' socket buffers in
    bytes (a slow link fills them soon)."""
    listener = socket.socket()
    if buffer:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, buffer)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    ours = socket.socket()
    if buffer:
        ours.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, buffer)
        ours.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, buffer)
    ours.connect(listener.getsockname())
    theirs, _ = listener.accept()
    listener.close()
    return ours, theirs


class Door:
    """The door run by the test over a TCP connection it accepted: the socket as standard input and
    output (--stdio, as inetd does), or inherited and named in a DOOR32.SYS (line 2)."""

    def __init__(self, folder, program, args, door32=None, buffer=None, **client_options):
        ours, theirs = _connected_pair(buffer)
        if door32 is not None:
            drop = os.path.join(folder.path, "door32.sys")
            door32_sys(drop, theirs.fileno(), **door32)
            argv = [program_path(program), "--door32", drop] + list(args)
            options = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, pass_fds=(theirs.fileno(),))
        else:
            argv = [program_path(program)] + list(args)
            options = dict(stdin=theirs, stdout=theirs)
        self.started = time.monotonic()
        self.stderr = os.path.join(folder.path, "stderr")
        with open(self.stderr, "wb") as errors:
            self.process = subprocess.Popen(argv, cwd=folder.work, env=dict(BOARD_ENVIRONMENT, TMPDIR=folder.tmp),
                                            stderr=errors,
                                            start_new_session=True, **options)
        theirs.close()
        self.client = TelnetClient(ours, **client_options)

    def gone(self):
        """The door and everything it started have ended."""
        if self.process.poll() is None:
            return False
        try:
            os.killpg(self.process.pid, 0)
            return False
        except ProcessLookupError:
            return True

    def wait_gone(self, timeout):
        wait_until(self.gone, timeout, "end of the door's processes")
        return self.process.returncode

    def close(self):
        self.client.sock.close()
        if not self.gone():
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait(timeout=30)


class SocketActivation:
    """The door as a telnet server of its own: systemd-socket-activate --accept --inetd, a new door
    process per connection, with the environment such a server gives."""

    def __init__(self, folder, program, args):
        self.folder = folder
        self.first = None
        for attempt in range(5):
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
            probe.close()
            self.stderr = os.path.join(folder.path, f"server{attempt}")  # its doors' too
            with open(self.stderr, "wb") as errors:
                self.process = subprocess.Popen(
                    ["systemd-socket-activate", "--accept", "--inetd", "-l", f"127.0.0.1:{self.port}",
                     program_path(program)] + list(args),
                    cwd=folder.work, env=dict(PLAIN_ENVIRONMENT), stdin=subprocess.DEVNULL,
                    stdout=subprocess.DEVNULL, stderr=errors, start_new_session=True)
            # The first connection that gets through is a session: no probing connection.
            try:
                self.first = self._connect()
                return
            except OSError:
                self.stop()
        raise AssertionError("systemd-socket-activate did not listen on a free port")

    def _connect(self, timeout=30.0, source=None):
        deadline = time.monotonic() + timeout
        while True:
            try:
                return socket.create_connection(("127.0.0.1", self.port), source_address=source and (source, 0))
            except ConnectionRefusedError:
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise
                time.sleep(0.02)

    def connect(self, **client_options):
        sock, self.first = self.first or self._connect(), None
        return TelnetClient(sock, **client_options)

    def connect_raw(self, source):
        """A plain socket from the loopback address source (127.0.0.2 and on are other callers)."""
        return self._connect(source=source)

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        # Doors it spawned stay in its session until their connection ends.
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass

# SPDX-License-Identifier: GPL-2.0-or-later
"""What the inbox's tests share: the built vaskinbox started in a fresh folder on a free port (the
port read from its first log line), HTTP calls that follow no redirect, a reviewer's login, and
applications made from the program's own files with a handle of one's choosing."""
import http.client
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.parse

BUILD = os.environ.get("VASK_BUILD_DIR", "")
SOURCE = os.environ.get("VASK_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))))
PASSWORD = "correct horse battery"
START_WAIT = 60.0
LISTENING = re.compile(rb"listening on http://([0-9.]+):(\d+)/")


def golden(name="full.app"):
    with open(os.path.join(SOURCE, "tests", "data", "e2e", name), "rb") as f:
        return f.read()


def application(handle):
    """full.app with another handle (at most 27 characters): the title filled to its width again."""
    raw = handle.encode("cp437")
    lines = golden().split(b"\r\n")
    lines[1] = b"\xb3 " + (b"Application for " + raw).ljust(70)
    return b"\r\n".join(lines).replace(b"> Nyx Ray\r\n", b"> " + raw + b"\r\n", 1)


def file_name(handle):
    return handle.replace(" ", "")[:8] + ".APP"


def wait_until(check, seconds, what):
    end = time.monotonic() + seconds
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Inbox:
    """One vaskinbox serve, with its own data folder, page folder and OUTDIR."""

    def __init__(self, *extra, folder=None, out=True, command_prefix=()):
        self.folder = folder or tempfile.mkdtemp(prefix="vask-inbox-")
        self.data = os.path.join(self.folder, "data")
        self.web = os.path.join(self.folder, "web")
        self.out = os.path.join(self.folder, "out") if out else None
        os.makedirs(self.web, exist_ok=True)
        if self.out:
            os.makedirs(self.out, exist_ok=True)
        with open(os.path.join(self.web, "index.html"), "w") as f:
            f.write("<!doctype html><title>page</title>\n")
        self.extra = list(extra)
        self.command_prefix = list(command_prefix)
        self.process = None
        self.log = b""

    def command(self):
        out = ["--out", self.out] if self.out else []
        return self.command_prefix + [os.path.join(BUILD, "vaskinbox"), "serve", "--data", self.data, "--web",
                                      self.web, "--listen", "127.0.0.1:0"] + out + self.extra

    def start(self, expect_listening=True):
        self.log = b""
        self.process = subprocess.Popen(self.command(), stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
        if not expect_listening:
            self.process.wait(timeout=START_WAIT)
            self.log = self.process.stderr.read()
            return self.process.returncode
        end = time.monotonic() + START_WAIT
        while not LISTENING.search(self.log):
            ready, _, _ = select.select([self.process.stderr], [], [], max(0.0, end - time.monotonic()))
            chunk = os.read(self.process.stderr.fileno(), 4096) if ready else b""
            if not chunk:
                raise AssertionError("vaskinbox did not start: " + self.log.decode(errors="replace"))
            self.log += chunk
        self.port = int(LISTENING.search(self.log).group(2))
        # The log is read all the time: a full pipe would stop the server at its next line.
        self.reader = threading.Thread(target=self._read_log, args=(self.process.stderr,), daemon=True)
        self.reader.start()
        return None

    def _read_log(self, stream):
        for chunk in iter(lambda: os.read(stream.fileno(), 65536), b""):
            self.log += chunk

    def stop(self, sig=signal.SIGTERM):
        if self.process and self.process.poll() is None:
            self.process.send_signal(sig)
            self.process.wait(timeout=START_WAIT)
        if self.process and not self.process.stderr.closed:
            if getattr(self, "reader", None):
                self.reader.join()
                self.reader = None
            else:
                self.log += self.process.stderr.read()
            self.process.stderr.close()
        return self.process.returncode if self.process else None

    def remove(self):
        self.stop()
        shutil.rmtree(self.folder, ignore_errors=True)

    def add_user(self, name, password=PASSWORD):
        return subprocess.run([os.path.join(BUILD, "vaskinbox"), "user", "add", name, "--data", self.data],
                              input=(password + "\n").encode(), capture_output=True, timeout=START_WAIT)

    def request(self, method, path, body=None, headers=None, timeout=30):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def send_early_answered(self, body, name, address):
        """A body the server may refuse from its headers alone: what is not sent is not waited for."""
        connection = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        head = (f"POST /applications HTTP/1.1\r\nHost: x\r\nContent-Length: {len(body)}\r\n"
                f"X-Application-File: {name}\r\nX-Forwarded-For: {address}\r\n\r\n").encode()
        try:
            connection.sendall(head + body)
        except (BrokenPipeError, ConnectionResetError):
            pass
        answer = b""
        try:
            while b"\r\n\r\n" not in answer or len(answer.split(b"\r\n\r\n", 1)[1]) == 0:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except ConnectionResetError:
            pass
        connection.close()
        head, _, rest = answer.partition(b"\r\n\r\n")
        headers = dict(line.split(": ", 1) for line in head.decode().split("\r\n")[1:])
        return int(head.split()[1]), headers, rest

    def send(self, body, name, address=None):
        headers = {"X-Application-File": name, "Content-Type": "application/octet-stream"}
        if address:
            headers["X-Forwarded-For"] = address
        return self.request("POST", "/applications", body, headers)

    def form(self, path, fields, cookie=None, address=None):
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if cookie:
            headers["Cookie"] = cookie
        if address:
            headers["X-Forwarded-For"] = address
        return self.request("POST", path, urllib.parse.urlencode(fields), headers)

    def login(self, name, password=PASSWORD, address=None):
        status, headers, _ = self.form("/review/login", {"user": name, "password": password}, address=address)
        if status != 303:
            return status, None
        return status, headers["Set-Cookie"].split(";")[0]

    def page(self, path, cookie):
        return self.request("GET", path, headers={"Cookie": cookie})

    def csrf(self, cookie):
        _, _, body = self.page("/review", cookie)
        return re.search(rb'name="csrf" value="([0-9a-f]+)"', body).group(1).decode()

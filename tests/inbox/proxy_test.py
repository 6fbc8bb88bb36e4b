# SPDX-License-Identifier: GPL-2.0-or-later
"""vaskinbox behind Debian's nginx with TLS, on loopback, configured with the very lines the sysops'
guide gives: the page, an application, the per-address limits counting the real caller (each caller
here connects from an address of its own in 127.0.0.0/8), and a reviewer's login and forms.
Exits 77 (skipped) when nginx or openssl is missing."""
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from inbox_harness import SOURCE, Inbox, golden, wait_until  # noqa: E402

NGINX = "/usr/sbin/nginx"
SKIPPED = 77


def guide_location(port):
    """The nginx `location` block of docs/sysops.md, pointed at the inbox's port."""
    text = read(os.path.join(SOURCE, "docs", "sysops.md")).decode()
    block = re.search(r"^ *(location / \{.*?\})\s*$", text, re.M | re.S)
    if not block or "127.0.0.1:8080" not in block.group(1):
        raise AssertionError("docs/sysops.md gives no nginx location block for 127.0.0.1:8080")
    return block.group(1).replace("127.0.0.1:8080", f"127.0.0.1:{port}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Proxy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.inbox = Inbox("--behind-proxy")
        cls.inbox.start()
        for name in ["alice", "bob"]:
            assert cls.inbox.add_user(name).returncode == 0
        folder = cls.inbox.folder
        cls.certificate = os.path.join(folder, "proxy.crt")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                        "/CN=localhost", "-keyout", os.path.join(folder, "proxy.key"), "-out", cls.certificate],
                       check=True, capture_output=True, timeout=120)
        cls.tls = ssl.create_default_context(cafile=cls.certificate)
        cls.tls.check_hostname = False
        # A port from the kernel may be taken again before nginx binds it: then another one.
        for attempt in range(5):
            cls.port = free_port()
            conf = os.path.join(folder, "nginx.conf")
            with open(conf, "w") as f:
                f.write(f"""worker_processes 1; pid {folder}/nginx.pid; error_log {folder}/nginx.log;
events {{ worker_connections 256; }}
http {{ access_log off;
  client_body_temp_path {folder}/nginx-body; proxy_temp_path {folder}/nginx-proxy;
  fastcgi_temp_path {folder}/nginx-fcgi; uwsgi_temp_path {folder}/nginx-uwsgi; scgi_temp_path {folder}/nginx-scgi;
  server {{ listen 127.0.0.1:{cls.port} ssl; server_name localhost;
    ssl_certificate {cls.certificate}; ssl_certificate_key {folder}/proxy.key;
    {guide_location(cls.inbox.port)} }} }}
""")
            cls.nginx = subprocess.Popen([NGINX, "-c", conf, "-g", "daemon off;"], stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: cls.nginx.poll() is not None or
                           socket.socket().connect_ex(("127.0.0.1", cls.port)) == 0, 30, "nginx")
            except AssertionError:
                cls.nginx.kill()
                raise
            if cls.nginx.poll() is None:
                break
        else:
            raise AssertionError("nginx did not start: " + read(os.path.join(folder, "nginx.log")).decode())
        # One application to review.
        assert cls.through("POST", "/applications", "127.0.0.2", golden(),
                           {"X-Application-File": "NyxRay.APP"})[0] == 201

    @classmethod
    def tearDownClass(cls):
        cls.nginx.terminate()
        cls.nginx.wait(timeout=60)
        cls.inbox.remove()

    @staticmethod
    def exchange(connection, method, path, body, headers):
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, response.getheaders(), response.read()
        finally:
            connection.close()

    @classmethod
    def through(cls, method, path, caller, body=None, headers=None):
        """A request through nginx from the loopback address `caller`."""
        return cls.exchange(http.client.HTTPSConnection("127.0.0.1", cls.port, timeout=30, context=cls.tls,
                                                        source_address=(caller, 0)), method, path, body, headers)

    @classmethod
    def direct(cls, method, path, caller, body=None, headers=None):
        """A request straight to the inbox from `caller`, which is not the proxy."""
        return cls.exchange(http.client.HTTPConnection("127.0.0.1", cls.inbox.port, timeout=30,
                                                       source_address=(caller, 0)), method, path, body, headers)

    def login(self, send, caller, name, password="correct horse battery", headers=None):
        status, answer, _ = send("POST", "/review/login", caller,
                                 urllib.parse.urlencode({"user": name, "password": password}),
                                 {"Content-Type": "application/x-www-form-urlencoded", **(headers or {})})
        cookies = [value for key, value in answer if key.lower() == "set-cookie"]
        return status, cookies[0] if cookies else None

    def test_page_and_application_through_the_proxy(self):
        status, _, page = self.through("GET", "/", "127.0.0.3")
        self.assertEqual((status, page), (200, read(os.path.join(self.inbox.web, "index.html"))))
        status, _, answer = self.through("POST", "/applications", "127.0.0.3", golden(),
                                         {"X-Application-File": "NyxRay.APP"})
        self.assertEqual(status, 201, answer)
        self.assertEqual(read(os.path.join(self.inbox.out, json.loads(answer)["file"])), golden())

    def test_the_limit_counts_the_caller_not_the_proxy(self):
        junk = {"X-Application-File": "X.APP"}
        cases = [
            # what, how it is sent, the caller, the X-Forwarded-For it claims for itself
            ("through the proxy", self.through, "127.0.0.4", None),
            ("through the proxy, claiming other addresses", self.through, "127.0.0.5", "10.7.0.{}"),
            ("past the proxy, claiming other addresses", self.direct, "127.0.0.6", "10.8.0.{}"),
        ]
        for what, send, caller, claimed in cases:
            with self.subTest(what):
                answers = [send("POST", "/applications", caller, b"x",
                                {**junk, **({"X-Forwarded-For": claimed.format(n)} if claimed else {})})[0]
                           for n in range(11)]
                self.assertEqual(answers, [422] * 10 + [429])
        # The proxy itself is not held back: another caller through it gets in.
        self.assertEqual(self.through("POST", "/applications", "127.0.0.7", golden(),
                                      {"X-Application-File": "NyxRay.APP"})[0], 201)

    def test_login_and_forms_through_the_proxy(self):
        status, answer, _ = self.through("GET", "/review", "127.0.0.8")
        self.assertIn(status, (200, 303, 401))
        status, cookie = self.login(self.through, "127.0.0.8", "alice")
        self.assertEqual(status, 303)
        flags = {part.strip().lower() for part in cookie.split(";")[1:]}
        self.assertTrue({"httponly", "samesite=strict", "secure"} <= flags, cookie)
        session = {"Cookie": cookie.split(";")[0]}
        status, _, page = self.through("GET", "/review", "127.0.0.8", headers=session)
        self.assertEqual(status, 200)
        self.assertIn(b"Nyx Ray", page)
        csrf = re.search(rb'name="csrf" value="([0-9a-f]+)"', page).group(1).decode()
        form = {"Content-Type": "application/x-www-form-urlencoded", **session}
        for what, token, expected in [("a forged token", "0" * 64, 403), ("the page's token", csrf, 303)]:
            with self.subTest(what):
                body = urllib.parse.urlencode({"status": "accepted", "csrf": token})
                self.assertEqual(self.through("POST", "/review/a/1/status", "127.0.0.8", body, form)[0], expected)
        # Straight to the inbox, a claim of TLS is not believed: no Secure cookie.
        status, cookie = self.login(self.direct, "127.0.0.9", "alice", headers={"X-Forwarded-Proto": "https"})
        self.assertEqual(status, 303)
        self.assertNotIn("secure", cookie.lower())

    def test_failed_logins_count_the_caller(self):
        for attempt in range(5):
            self.assertEqual(self.login(self.through, "127.0.0.10", "bob", "wrong password")[0], 401)
        self.assertEqual(self.login(self.through, "127.0.0.10", "alice")[0], 429)
        self.assertEqual(self.login(self.through, "127.0.0.11", "alice")[0], 303)


if __name__ == "__main__":
    if not os.path.exists(NGINX) or not shutil.which("openssl"):
        print("skipped: Debian's nginx (/usr/sbin/nginx) or openssl is missing")
        sys.exit(SKIPPED)
    sys.exit(0 if unittest.main(exit=False).result.wasSuccessful() else 1)

# SPDX-License-Identifier: GPL-2.0-or-later
"""vaskinbox as a whole, over real sockets: hostile requests, slow clients, logins and forms, kill -9
under load, a full disk, a read-only OUTDIR, the door's files and the notifications."""
import io
import json
import os
import re
import socket
import sqlite3
import subprocess
import sys
import threading
import unittest
import zipfile
from http.server import BaseHTTPRequestHandler, HTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from inbox_harness import (PASSWORD, Inbox, application, file_name, golden,  # noqa: E402
                           wait_until)

IDLE_SECONDS = 10  # the server's idle limit


def stored(inbox):
    with sqlite3.connect(os.path.join(inbox.data, "inbox.sqlite")) as db:
        rows = db.execute("SELECT handle, body, source, out_file FROM applications ORDER BY id").fetchall()
    return [(h, b, s, o.decode("cp437") if o else o) for h, b, s, o in rows]


class Intake(unittest.TestCase):
    def setUp(self):
        # Behind a proxy the address is the forwarded one: each case its own, under the rate limit.
        self.inbox = Inbox("--behind-proxy")
        self.inbox.start()
        self.addCleanup(self.inbox.remove)

    def test_refusals(self):
        full = golden()
        cases = [
            ("64 KiB + 1", b"x" * (64 * 1024 + 1), "NyxRay.APP", 413),
            ("10 MB", b"x" * (10 * 1024 * 1024), "NyxRay.APP", 413),
            ("0 bytes", b"", "NyxRay.APP", 422),
            ("a name with ../", full, "../NyxRay.APP", 422),
            ("another name", full, "Other.APP", 422),
            ("LF line ends", full.replace(b"\r\n", b"\n"), "NyxRay.APP", 422),
            ("not an application", b"GET / HTTP/1.0\r\n\r\n", "NyxRay.APP", 422),
        ]
        for number, (what, body, name, expected) in enumerate(cases):
            with self.subTest(what):
                send = self.inbox.send_early_answered if len(body) > 64 * 1024 else self.inbox.send
                status, headers, answer = send(body, name, address=f"10.0.0.{number}")
                self.assertEqual(status, expected, answer)
                self.assertEqual(headers["Content-Type"], "application/json")
                self.assertTrue(json.loads(answer)["error"])
        self.assertEqual(stored(self.inbox), [])
        self.assertEqual(os.listdir(self.inbox.out), [])

    def test_chunked_body_over_the_limit(self):
        connection = socket.create_connection(("127.0.0.1", self.inbox.port))
        connection.sendall(b"POST /applications HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n"
                           b"X-Application-File: NyxRay.APP\r\n\r\n")
        chunk = b"x" * 8192
        try:
            for _ in range(10):
                connection.sendall(b"%x\r\n" % len(chunk) + chunk + b"\r\n")
            connection.sendall(b"0\r\n\r\n")
        except OSError:
            pass  # the server may stop reading once it has answered
        self.assertIn(b" 413 ", connection.recv(4096))
        connection.close()

    def test_stored_exactly_and_named_like_the_door(self):
        hostile = "<script>\"'; DROP TABLE"
        bodies = [golden(), golden(), application(hostile)]
        names = ["NyxRay.APP", "NyxRay.APP", file_name(hostile)]
        for number, (body, name) in enumerate(zip(bodies, names)):
            status, _, answer = self.inbox.send(body, name, address=f"10.1.0.{number}")
            self.assertEqual(status, 201, answer)
        self.assertEqual([row[1] for row in stored(self.inbox)], bodies)
        self.assertEqual([row[3] for row in stored(self.inbox)], ["NyxRay.APP", "NyxRay.A01", "<script>.APP"])
        for row in stored(self.inbox):
            with open(os.path.join(self.inbox.out, row[3]), "rb") as f:
                self.assertEqual(f.read(), row[1])
        # The reviewer sees the hostile handle as text, never as markup.
        self.inbox.add_user("alice")
        _, cookie = self.inbox.login("alice")
        for path in ["/review", "/review/a/3"]:
            status, headers, page = self.inbox.page(path, cookie)
            self.assertEqual(status, 200)
            self.assertNotIn(b"<script>", page)
            self.assertIn(b"&lt;script&gt;&quot;&#39;; DROP TABLE", page)
            self.assertIn("default-src 'none'", headers["Content-Security-Policy"])

    def test_rate_limit_per_address(self):
        answers = [self.inbox.send(b"x", "X.APP", address="10.2.0.1")[0] for _ in range(11)]
        self.assertEqual(answers, [422] * 10 + [429])
        status, headers, _ = self.inbox.send(golden(), "NyxRay.APP", address="10.2.0.1")
        self.assertEqual(status, 429)
        self.assertGreater(int(headers["Retry-After"]), 0)
        self.assertEqual(self.inbox.send(golden(), "NyxRay.APP", address="10.2.0.2")[0], 201)

    def test_slow_clients_hold_no_worker(self):
        # Half stop in the middle of the headers, half in the middle of the body.
        slow = []
        for number in range(100):
            s = socket.create_connection(("127.0.0.1", self.inbox.port))
            if number % 2:
                s.sendall(b"POST /applications HTTP/1.1\r\nHost: x\r\nContent-Length: 5000\r\n"
                          b"X-Forwarded-For: 10.9.0.%d\r\nX-Application-File: NyxRay.APP\r\n\r\nx" % number)
            else:
                s.sendall(b"POST /applications HTTP/1.1\r\nHost: x\r\nContent-Len")
            slow.append(s)
        for number in range(5):
            self.assertEqual(self.inbox.send(application(f"Fast {number:02}"), f"Fast{number:02}.APP",
                                             address=f"10.3.0.{number}")[0], 201)
        # Silent past the idle limit, each slow one is closed by the server.
        for s in slow:
            s.settimeout(IDLE_SECONDS + 30)
            try:
                self.assertIn(s.recv(4096), [b""] + [None])
            except ConnectionResetError:
                pass
            s.close()
        self.assertEqual(len(stored(self.inbox)), 5)

    def test_the_page_sends_here(self):
        status, _, body = self.inbox.request("GET", "/config.json")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body)["submissionUrl"], "applications")
        for path in ["/../data/inbox.sqlite", "/.hidden", "/%2e%2e/x", "/review/../data"]:
            with self.subTest(path):
                self.assertIn(self.inbox.request("GET", path)[0], (303, 404))
        self.assertEqual(self.inbox.request("GET", "/")[0], 200)


class Review(unittest.TestCase):
    def setUp(self):
        self.inbox = Inbox("--behind-proxy")
        self.inbox.start()
        self.addCleanup(self.inbox.remove)
        for name in ["alice", "bob"]:
            self.assertEqual(self.inbox.add_user(name).returncode, 0)
        self.assertEqual(self.inbox.send(golden(), "NyxRay.APP", address="10.4.0.1")[0], 201)

    def test_users(self):
        bad = [("short", "bob2", "123456789"), ("taken", "alice", PASSWORD), ("a bad name", "a b", PASSWORD)]
        for what, name, password in bad:
            with self.subTest(what):
                self.assertNotEqual(self.inbox.add_user(name, password).returncode, 0)
        listed = subprocess.run([os.path.join(os.environ["VASK_BUILD_DIR"], "vaskinbox"), "user", "list",
                                 "--data", self.inbox.data], capture_output=True, check=True)
        self.assertEqual(listed.stdout, b"alice\nbob\n")

    def test_login_session_and_forms(self):
        self.assertEqual(self.inbox.request("GET", "/review")[0], 303)
        status, cookie = self.inbox.login("alice")
        self.assertEqual(status, 303)
        status, headers, _ = self.inbox.form("/review/login", {"user": "alice", "password": PASSWORD})
        for part in ["HttpOnly", "SameSite=Strict", "Path=/review"]:
            self.assertIn(part, headers["Set-Cookie"])
        self.assertNotIn("Secure", headers["Set-Cookie"])
        _, headers, _ = self.inbox.request("POST", "/review/login", "user=alice&password=correct+horse+battery",
                                           {"Content-Type": "application/x-www-form-urlencoded",
                                            "X-Forwarded-Proto": "https"})
        self.assertIn("Secure", headers["Set-Cookie"])

        status, _, page = self.inbox.page("/review/a/1", cookie)
        self.assertEqual(status, 200)
        self.assertIn("┌".encode() + "─".encode() * 70, page)  # the box as the VGA shows it
        csrf = self.inbox.csrf(cookie)
        cases = [
            ("no token", {"status": "accepted"}, 403),
            ("a forged token", {"status": "accepted", "csrf": "0" * 64}, 403),
            ("bob's token", {"status": "accepted", "csrf": self.inbox.csrf(self.inbox.login("bob")[1])}, 403),
            ("no such status", {"status": "hired", "csrf": csrf}, 422),
            ("the right token", {"status": "accepted", "csrf": csrf}, 303),
        ]
        for what, fields, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.inbox.form("/review/a/1/status", fields, cookie)[0], expected)
        self.assertEqual(self.inbox.form("/review/a/1/note", {"text": "<b>good</b>", "csrf": csrf}, cookie)[0], 303)
        _, _, page = self.inbox.page("/review/a/1", cookie)
        self.assertIn(b"&lt;b&gt;good&lt;/b&gt;", page)
        self.assertIn(b"<option selected>accepted</option>", page)

        status, headers, body = self.inbox.page("/review/a/1/file", cookie)
        self.assertEqual((status, body), (200, golden()))
        self.assertIn('filename="NyxRay.APP"', headers["Content-Disposition"])
        status, _, body = self.inbox.page("/review/export.zip", cookie)
        with zipfile.ZipFile(io.BytesIO(body)) as archive:
            self.assertIsNone(archive.testzip())
            self.assertEqual(archive.namelist(), ["1-NyxRay.APP"])
            self.assertEqual(archive.read("1-NyxRay.APP"), golden())

        # After logout the cookie opens nothing, for GET or POST.
        self.assertEqual(self.inbox.form("/review/logout", {"csrf": csrf}, cookie)[0], 303)
        self.assertEqual(self.inbox.page("/review", cookie)[0], 303)
        self.assertEqual(self.inbox.form("/review/a/1/status", {"status": "declined", "csrf": csrf}, cookie)[0], 401)

    def test_list_in_pages_stable_under_new_arrivals(self):
        def send(number):
            handle = f"Pager {number:03d}"
            status = self.inbox.send(application(handle), file_name(handle), address=f"10.6.{number}.1")[0]
            self.assertEqual(status, 201)

        def page(query=""):
            status, _, body = self.inbox.page("/review" + query, cookie)
            self.assertEqual(status, 200)
            ids = [int(i) for i in re.findall(rb'href="/review/a/(\d+)"', body)]
            links = {k.decode(): f"?{k.decode()}={v.decode()}"
                     for k, v in re.findall(rb'href="/review\?(before|after)=(\d+)"', body)}
            return ids, links

        for number in range(119):  # 120 with the one from setUp
            send(number)
        cookie = self.inbox.login("alice")[1]
        newest, links = page()
        self.assertEqual((newest, list(links)), (list(range(120, 70, -1)), ["before"]))
        second, links = page(links["before"])
        self.assertEqual((second, sorted(links)), (list(range(70, 20, -1)), ["after", "before"]))
        older = links["before"]
        send(200)  # id 121: the pages already linked stay as they were
        self.assertEqual(page(older)[0], list(range(20, 0, -1)))
        self.assertEqual(page(older)[1], {"after": "?after=20"})
        self.assertEqual(page("?after=20")[0], second)
        ids, links = page("?after=70")
        self.assertEqual((ids, sorted(links)), (list(range(120, 70, -1)), ["after", "before"]))
        # Fewer than a page newer: the newest page.
        self.assertEqual(page(links["after"]), (list(range(121, 71, -1)), {"before": "?before=72"}))
        for odd in ["?before=1", "?before=x", "?after=-3"]:
            with self.subTest(odd):
                self.assertEqual(self.inbox.page("/review" + odd, cookie)[0], 200)

    def test_failed_logins_are_limited(self):
        for attempt in range(5):
            self.assertEqual(self.inbox.login("alice", "wrong password", address="10.5.0.1")[0], 401)
        # The right password no longer helps, from this address or for this name elsewhere.
        self.assertEqual(self.inbox.login("alice", address="10.5.0.1")[0], 429)
        self.assertEqual(self.inbox.login("alice", address="10.5.0.2")[0], 429)
        self.assertEqual(self.inbox.login("bob", address="10.5.0.1")[0], 429)
        self.assertEqual(self.inbox.login("bob", address="10.5.0.3")[0], 303)


class Faults(unittest.TestCase):
    def test_kill_9_under_load_loses_no_acknowledged_application(self):
        inbox = Inbox("--behind-proxy")
        self.addCleanup(inbox.remove)
        inbox.start()
        acknowledged = {}
        lock = threading.Lock()
        stop = threading.Event()

        def client(number):
            for sent in range(1000):
                if stop.is_set():
                    return
                handle = f"K{number:02}x{sent:03}"
                try:
                    status, _, answer = inbox.send(application(handle), file_name(handle),
                                                   address=f"10.6.{number}.{sent % 250}")
                except OSError:
                    return
                if status == 201:
                    with lock:
                        acknowledged[handle] = json.loads(answer)["id"]

        clients = [threading.Thread(target=client, args=(n,)) for n in range(8)]
        for c in clients:
            c.start()
        wait_until(lambda: len(acknowledged) >= 60, 120, "60 acknowledged applications")
        inbox.stop(signal_kill())
        stop.set()
        for c in clients:
            c.join()
        inbox.start()
        rows = stored(inbox)
        handles = [row[0].decode("cp437") for row in rows]
        self.assertEqual(len(handles), len(set(handles)), "an application stored twice")
        self.assertLessEqual(set(acknowledged), set(handles))
        for handle, body, _, out_file in rows:
            self.assertEqual(body, application(handle.decode("cp437")))
        # Every stored one is also in OUTDIR once the restarted inbox has caught up.
        wait_until(lambda: all(row[3] for row in stored(inbox)), 30, "every file in OUTDIR")
        self.assertEqual(len(os.listdir(inbox.out)), len(rows))

    def test_size_limit_gives_507_and_keeps_what_is_stored(self):
        inbox = Inbox("--behind-proxy", "--max-db-mb", "1")
        self.addCleanup(inbox.remove)
        inbox.start()
        answers = []
        for number in range(400):
            handle = f"F{number:03}"
            status = inbox.send(application(handle), file_name(handle), address=f"10.7.{number // 200}.{number}")[0]
            answers.append((handle, status))
            if status == 507:
                break
        self.assertEqual(answers[-1][1], 507)
        self.assertTrue(all(status == 201 for _, status in answers[:-1]))
        self.assertEqual([row[0].decode() for row in stored(inbox)], [h for h, _ in answers[:-1]])

    @unittest.skipUnless(os.geteuid() == 0, "mounts need root")
    def test_full_disk_gives_507(self):
        inbox = Inbox("--behind-proxy", command_prefix=private_mount("size=512k", "data"))
        self.addCleanup(inbox.remove)
        os.makedirs(inbox.data)
        inbox.start()
        statuses = []
        for number in range(400):
            handle = f"D{number:03}"
            statuses.append(inbox.send(application(handle), file_name(handle), address=f"10.8.{number // 200}.{number}")[0])
            if statuses[-1] == 507:
                break
        self.assertEqual(statuses[-1], 507)
        self.assertTrue(all(s == 201 for s in statuses[:-1]))
        self.assertGreater(len(statuses), 5)
        # What was acknowledged is still there to review.
        self.assertEqual(len(os.listdir(inbox.out)), len(statuses) - 1)

    @unittest.skipUnless(os.geteuid() == 0, "mounts need root")
    def test_read_only_outdir_is_reported_at_start(self):
        inbox = Inbox(command_prefix=private_mount("ro", "out"))
        self.addCleanup(inbox.remove)
        self.assertEqual(inbox.start(expect_listening=False), 1)
        self.assertIn(b"is read-only", inbox.log)


def signal_kill():
    import signal
    return signal.SIGKILL


def private_mount(options, folder):
    """The server in a mount namespace of its own, with a tmpfs over its data folder or OUTDIR."""
    script = f'mount -t tmpfs -o {options} tmpfs "$(dirname "$4")/{folder}" && exec "$@"'
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh"]


class Door(unittest.TestCase):
    def test_door_files_arrive_with_node_and_alias(self):
        inbox = Inbox("--door-log", "DOORLOG")
        inbox.extra[1] = os.path.join(inbox.folder, "door.log")
        self.addCleanup(inbox.remove)
        inbox.add_user("alice")
        # A file from before the start, and one while it runs, written in two steps as the door does.
        with open(os.path.join(inbox.out, "Quinn.APP"), "wb") as f:
            f.write(golden("quit_only.app"))
        inbox.start()
        _, cookie = inbox.login("alice")
        body = golden()
        fd = os.open(os.path.join(inbox.out, "NyxRay.APP"), os.O_WRONLY | os.O_CREAT | os.O_EXCL)
        os.write(fd, body[:100])
        os.write(fd, body[100:])
        os.close(fd)
        with open(os.path.join(inbox.folder, "door.log"), "a") as log:
            log.write('2026-12-12T23:40:05+00:00 4m12s node 3 peer 192.0.2.7 pid 4711 alias "Nyx" file written '
                      'NyxRay.APP\n')
        wait_until(lambda: b"door (node 3)" in inbox.page("/review", cookie)[2], 5, "the door's file in the list")
        rows = stored(inbox)
        self.assertEqual(sorted((r[3], r[2], r[1]) for r in rows),
                         [("NyxRay.APP", "door", body), ("Quinn.APP", "door", golden("quit_only.app"))])
        # A restart takes nothing twice.
        inbox.stop()
        inbox.start()
        self.assertEqual(len(stored(inbox)), 2)


class CommandLine(unittest.TestCase):
    def test_answers_and_refusals(self):
        program = os.path.join(os.environ["VASK_BUILD_DIR"], "vaskinbox")
        cases = [
            (["--version"], 0, "vaskinbox 1."),
            (["--help"], 0, "usage: vaskinbox serve"),
            ([], 2, "a command is needed"),
            (["serve", "--data", "/nonexistent"], 2, "--web WEBDIR is needed"),
            (["serve", "--web", "/tmp", "--data", "/tmp/x", "--listen", "nowhere"], 2, "--listen takes"),
            (["serve", "--bogus"], 2, "unknown option --bogus"),
            (["user", "rename", "x", "--data", "/tmp/x"], 2, "user takes add, del or list"),
            (["--max-db-mb", "-3", "serve"], 2, "--max-db-mb takes"),
            (["frobnicate"], 2, "unknown command frobnicate"),
            (["serve", "--web", "/tmp", "--data", "/tmp/x", "--trusted-proxy", "proxy.lan"], 2,
             "--trusted-proxy takes an IP address"),
        ]
        for args, status, text in cases:
            with self.subTest(args=args):
                result = subprocess.run([program] + args, capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertIn(text, result.stdout + result.stderr)


    def test_start_names_the_kit_and_a_door_log_it_cannot_read(self):
        inbox = Inbox("--door-log", "/nonexistent/door.log")
        self.addCleanup(inbox.remove)
        inbox.start()
        self.assertIn(b"without kit.bin: applications of the built-in kit only", inbox.log)
        self.assertIn(b"door log /nonexistent/door.log: no folder", inbox.log)


class Notify(unittest.TestCase):
    def test_webhook_retried_and_command_run(self):
        received = []

        class Hook(BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers["Content-Length"]))
                received.append(json.loads(body))
                # The first try is refused: the inbox tries again.
                self.send_response(500 if len(received) == 1 else 204)
                self.end_headers()

            def log_message(self, *args):
                pass

        hook = HTTPServer(("127.0.0.1", 0), Hook)
        threading.Thread(target=hook.serve_forever, daemon=True).start()
        self.addCleanup(hook.shutdown)
        inbox = Inbox()
        self.addCleanup(inbox.remove)
        script = os.path.join(inbox.folder, "mail.sh")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s" "$1" > "{inbox.folder}/mailed"\n')
        os.chmod(script, 0o755)
        inbox.extra += ["--notify-url", f"http://127.0.0.1:{hook.server_port}/hook", "--notify-command", script]
        inbox.start()
        self.assertEqual(inbox.send(golden(), "NyxRay.APP")[0], 201)
        wait_until(lambda: len(received) >= 2, 30, "the webhook's second try")
        self.assertEqual(received[0], received[1])
        self.assertEqual(received[1]["content"], "New application from Nyx Ray (web): MUSICIAN, PROGRAMMER")
        self.assertEqual(received[1]["handle"], "Nyx Ray")
        mailed = os.path.join(inbox.folder, "mailed")
        wait_until(lambda: os.path.exists(mailed) and os.path.getsize(mailed) > 0, 30, "the command")
        with open(mailed) as f:
            self.assertEqual(f.read(), os.path.join(inbox.out, "NyxRay.APP"))
        self.assertEqual(inbox.stop(), 0)
        self.assertIn("stopped", inbox.log.decode())


if __name__ == "__main__":
    unittest.main()

#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""vaskinbox's figures on this machine, all on 127.0.0.1:
  applications/s   50 clients each sending applications one after another for a few seconds; every
                   one counted is a 201, i.e. committed to the disk (goal: at least 200/s)
  static requests/s  wrk against vaskinbox and against Debian's nginx serving the same page folder
                   (goal: vaskinbox within 1.5x of nginx)
    inbox_bench.py BUILD [--seconds 5]"""
import argparse
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "inbox"))
import inbox_harness  # noqa: E402
from inbox_harness import Inbox, application, file_name  # noqa: E402

CLIENTS = 50
GOAL_PER_SECOND = 200
GOAL_RATIO = 1.5


def applications_per_second(inbox, seconds):
    counts = [0] * CLIENTS
    end = time.monotonic() + seconds

    def client(number):
        sent = 0
        while time.monotonic() < end:
            handle = f"B{number:02}{sent:05}"
            # A new forwarded address per request keeps the per-address limit out of the figure.
            status = inbox.send(application(handle), file_name(handle), address=f"10.{number}.{sent // 250}.{sent % 250}")[0]
            if status == 201:
                counts[number] += 1
            sent += 1

    threads = [threading.Thread(target=client, args=(n,)) for n in range(CLIENTS)]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return sum(counts) / (time.monotonic() - start)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wrk(url, seconds):
    out = subprocess.run(["wrk", "-t2", "-c50", f"-d{seconds}s", url], capture_output=True, text=True,
                         check=True).stdout
    for line in out.splitlines():
        if line.startswith("Requests/sec:"):
            return float(line.split()[1])
    raise RuntimeError(out)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--seconds", type=int, default=5)
    args = parser.parse_args()
    inbox_harness.BUILD = os.path.realpath(args.build)
    inbox = Inbox("--behind-proxy")
    try:
        inbox.start()
        rate = applications_per_second(inbox, args.seconds)
        print(f"applications stored/s, {CLIENTS} clients, durable commits: {rate:.0f} "
              f"(goal >= {GOAL_PER_SECOND}: {'met' if rate >= GOAL_PER_SECOND else 'NOT met'})")
        page = os.path.join(inbox.web, "page.js")
        with open(page, "wb") as f:
            f.write(os.urandom(16 * 1024))
        if not shutil.which("wrk") or not os.path.exists("/usr/sbin/nginx"):
            print("static files: skipped (wrk or nginx missing)")
            return
        port = free_port()
        conf = os.path.join(inbox.folder, "nginx.conf")
        with open(conf, "w") as f:
            f.write(f"""worker_processes 2; pid {inbox.folder}/nginx.pid; error_log stderr;
events {{ worker_connections 1024; }}
http {{ access_log off; sendfile on; tcp_nopush on;
  client_body_temp_path {inbox.folder}/nginx-body; proxy_temp_path {inbox.folder}/nginx-proxy;
  fastcgi_temp_path {inbox.folder}/nginx-fcgi; uwsgi_temp_path {inbox.folder}/nginx-uwsgi;
  scgi_temp_path {inbox.folder}/nginx-scgi;
  server {{ listen 127.0.0.1:{port}; root {inbox.web}; }} }}
""")
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-c", conf, "-g", "daemon off;"], stderr=subprocess.DEVNULL)
        try:
            inbox_harness.wait_until(lambda: socket.socket().connect_ex(("127.0.0.1", port)) == 0, 30, "nginx")
            ours = wrk(f"http://127.0.0.1:{inbox.port}/page.js", args.seconds)
            theirs = wrk(f"http://127.0.0.1:{port}/page.js", args.seconds)
        finally:
            nginx.terminate()
            nginx.wait()
        ratio = theirs / ours
        print(f"static file (16 KiB) requests/s: vaskinbox {ours:.0f}, nginx {theirs:.0f}, nginx/vaskinbox "
              f"{ratio:.2f} (goal <= {GOAL_RATIO}: {'met' if ratio <= GOAL_RATIO else 'NOT met'})")
    finally:
        inbox.remove()


if __name__ == "__main__":
    main()

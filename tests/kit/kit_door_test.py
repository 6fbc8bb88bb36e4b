#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The example kit's package as a door: vaskkit builds it, the door runs on a TCP connection (--stdio
--telnet, as inetd starts it) and the tests' telnet client types the whole interview, each page's
keys once its page is shown; the application file is the golden one and the menu shows the kit's
labels with the marks of the positions applied for.
  VASK_BUILD_DIR=build VASK_SOURCE_DIR=. kit_door_test.py"""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "door"))
import door_harness as h  # noqa: E402
from telnet_client import VT_ANSWERS  # noqa: E402

KEYS = h.data_path("kit", "example.keys")
GOLDEN = h.data_path("kit", "example.app")


def keys(text):
    return ["{" if k == "{{" else k for k in h.KEY_TOKEN.findall(text)]


def shows(text):
    return lambda c: any(text in line for line in c.dump())


def menu_at_rest(c):
    return "QUIT" in c.dump()[17]


def hides(text):
    return lambda c: not any(text in line for line in c.dump())


class ExampleKitDoor(unittest.TestCase):
    def test_whole_interview(self):
        folder = h.Folder("kit")
        self.addCleanup(folder.close)
        built = subprocess.run([h.program_path("vaskkit"), "build", os.path.join(h.SOURCE, "kits", "example"),
                                "--out", os.path.join(folder.path, "kit"), "--parts", h.BUILD],
                               capture_output=True, text=True)
        self.assertEqual(built.returncode, 0, built.stderr)
        door = h.Door(folder, os.path.join(folder.path, "kit", "lumen"),
                      ["--stdio", "--telnet", "--out", folder.out, "--log", folder.log], answers=VT_ANSWERS)
        self.addCleanup(door.close)
        client = door.client

        # One line of the key script per screen: typed once the screen it is for is shown (a page
        # drops the keys typed ahead when it ends), the screen before it gone.
        lines = h.read(KEYS).decode("cp437").replace("\r", "").splitlines()
        screens = [("about you", None), ("why lumen drift?", "about you"), ("QUIT", "why lumen drift?"),
                   ("pixel artist application", "QUIT"), ("QUIT", "pixel artist application"),
                   ("sysop application", "QUIT"), ("QUIT", "sysop application")]
        self.assertEqual(len(lines), len(screens))
        for line, (shown, gone) in zip(lines, screens):
            if gone:
                client.wait_for(hides(gone), timeout=h.PAGE_WAIT)
            client.wait_for(menu_at_rest if shown == "QUIT" else shows(shown), timeout=h.PAGE_WAIT)
            if shown == "QUIT" and gone == "sysop application":
                menu = client.dump()
            for key in keys(line):
                client.send_key(key)
        # The closing picture with the kit's lines; a key ends it.
        client.wait_for(shows("telnet afterglow.example.net:2323"), timeout=h.PAGE_WAIT)
        client.send_key("{Enter}")
        # Its own server (no drop file): the credits, then a key hangs up.
        client.wait_for(shows(h.DISCONNECT_PROMPT), timeout=h.PAGE_WAIT)
        client.send_key("{Enter}")
        h.wait_closed(client)

        self.assertEqual(door.wait_gone(30), 0)
        self.assertEqual(os.listdir(folder.out), ["IrisVale.APP"])
        self.assertTrue(h.read(os.path.join(folder.out, "IrisVale.APP")) == h.read(GOLDEN), "differs from the golden")
        # The kit's labels on rows 15-18 as it centres them (the first and QUIT narrower), the marks of
        # the two positions applied for beside theirs.
        mark = menu[14][33]
        self.assertNotIn(mark, " \u2588")
        self.assertEqual([menu[14][32:50], menu[15][31:51], menu[16][31:51], menu[17][32:50]],
                         [f" {mark} PIXEL ARTIST {mark} ", "      TRACKER       ", f" {mark}     SYSOP      {mark} ",
                          "       QUIT       "])
        self.assertIsNone(h.sanitizer_report(door.stderr))


if __name__ == "__main__":
    unittest.main()

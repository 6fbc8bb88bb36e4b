#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The test client against the door's telnet filter (the telnet_peer program): negotiation, window
size and terminal type, CP437 into the emulator, keys with 0xFF and CR, the end of the connection."""
import os
import socket
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from telnet_client import (BINARY, DO, ECHO, NAWS, SGA, TTYPE, WILL, IAC, TelnetClient)  # noqa: E402

PEER = None


class PeerSession:
    def __init__(self, **options):
        ours, theirs = socket.socketpair()
        self.process = subprocess.Popen([PEER], stdin=theirs, stdout=theirs)
        theirs.close()
        self.client = TelnetClient(ours, **options)

    def close(self):
        self.client.sock.close()
        return self.process.wait(timeout=20)


class TelnetClientTest(unittest.TestCase):
    def session(self, **options):
        s = PeerSession(**options)
        self.addCleanup(s.client.sock.close)
        self.addCleanup(lambda: s.process.poll() is None and s.process.kill())
        return s

    def test_negotiates_size_and_type(self):
        for window, size in (((100, 30), "size 100x30"), ((255, 25), "size 255x25"), ((80, 256), "size 80x256")):
            with self.subTest(window=window):
                s = self.session(window=window)
                c = s.client
                c.wait_for_text(size)
                c.wait_for_text("type SYNCTERM")
                self.assertEqual(c.negotiation[:6], [(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, BINARY),
                                                     (DO, NAWS), (DO, TTYPE)])
                self.assertEqual(s.close(), 0)

    def test_cp437_reaches_the_emulator(self):
        s = self.session()
        c = s.client
        c.wait_for_text("end")
        self.assertEqual(c.dump()[0].rstrip(), "\u2554\u2550\u2557 door \u00a0 end")
        self.assertEqual(c.dump()[1].rstrip(), "\u255a\u2550\u255d")
        self.assertIn(b"\xc9\xcd\xbb door \xff end", bytes(c.received))
        self.assertEqual(s.close(), 0)

    def test_keys_arrive_as_typed(self):
        s = self.session()
        c = s.client
        c.wait_for_text("type SYNCTERM")
        c.send_keys(b"Nyx\r")
        c.send_raw(bytes([IAC, 241]))  # a NOP between keys is no key
        c.send_keys(b"\xff\r")
        c.wait_for_text("keys 4e 79 78 0d ff 0d")
        self.assertEqual(s.close(), 0)

    def test_sees_the_peer_go(self):
        s = self.session()
        c = s.client
        c.wait_for_text("end")
        s.process.kill()
        s.process.wait(timeout=20)
        with self.assertRaises(ConnectionError):
            c.wait_for_text("never shown")
        self.assertTrue(c.closed)


if __name__ == "__main__":
    PEER = sys.argv.pop(1)
    unittest.main()

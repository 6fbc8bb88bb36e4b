#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""make install and make deb from a built tree: the installed layout, refused staging folders, the
man page against the programs' own options, the units checked by systemd and the door served through
the socket unit's own command line.

    packaging_test.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE = BUILD = None
WAIT = 60.0  # seconds for anything a busy machine may be slow at


def run(args, **options):
    return subprocess.run(args, capture_output=True, text=True, **options)


def read(path):
    with open(path) as file:
        return file.read()


def install(destdir, prefix="/usr"):
    return run([os.path.join(SOURCE, "scripts/install.sh"), BUILD, prefix, destdir], cwd=SOURCE)


class Installed(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="vask-install-")
        cls.root = cls.tmp.name
        result = install(cls.root, "/opt/vask")
        if result.returncode != 0:
            raise AssertionError(result.stdout + result.stderr)
        cls.prefix = os.path.join(cls.root, "opt/vask")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_layout(self):
        for path in ["bin/vaskapp", "bin/appgen", "share/man/man1/vaskapp.1", "share/man/man1/appgen.1",
                     "lib/systemd/system/vaskapp.socket", "lib/systemd/system/vaskapp@.service",
                     "share/doc/vaskapp/README.md", "share/doc/vaskapp/LICENSE",
                     "share/doc/vaskapp/THIRD-PARTY.md", "share/doc/vaskapp/docs/sysops.md",
                     "share/doc/vaskapp/docs/applicants.md", "share/doc/vaskapp/docs/notes/door.md",
                     "share/doc/vaskapp/docs/kit.md", "share/doc/vaskapp/docs/groups.md",
                     "bin/vaskkit", "lib/vaskapp/launcher", "lib/vaskapp/appgen.child",
                     "share/vaskapp/kits/example/kit.toml", "share/vaskapp/kits/vask/kit.toml"]:
            with self.subTest(path=path):
                self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)))
        for program in ["vaskapp", "appgen"]:
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", program), os.X_OK))
        if os.path.exists(os.path.join(BUILD, "vaskinbox")):
            for path in ["bin/vaskinbox", "share/man/man1/vaskinbox.1", "lib/systemd/system/vaskinbox.service"]:
                with self.subTest(path=path):
                    self.assertTrue(os.path.isfile(os.path.join(self.prefix, path)))
        # The payload behind the launcher survives the install (--strip must leave it alone).
        with open(os.path.join(BUILD, "vaskapp"), "rb") as built, \
             open(os.path.join(self.prefix, "bin/vaskapp"), "rb") as installed:
            self.assertEqual(built.read(), installed.read())

    def test_installed_programs_run(self):
        for program in ["vaskapp", "appgen"]:
            with self.subTest(program=program):
                result = run([os.path.join(self.prefix, "bin", program), "--version"], cwd=self.root,
                             timeout=WAIT)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertRegex(result.stdout, r"\d+\.\d+\.\d+")

    def test_a_group_builds_its_kit_from_the_install_with_nothing_on_path(self):
        """vaskkit finds the launcher, the child and the page from its own folder; the package it makes
        runs the example kit's interview to the exact application file."""
        web = os.path.join(self.prefix, "share/vaskapp/web")
        if not os.path.isdir(web):  # no page built in this tree: a stand-in shows it is found
            os.makedirs(web)
            for name in ["index.html", "vaskapp.wasm"]:
                with open(os.path.join(web, name), "w") as file:
                    file.write(name)
        with tempfile.TemporaryDirectory(prefix="vask-kit-") as tmp:
            out, run_dir = os.path.join(tmp, "out"), os.path.join(tmp, "run")
            result = run([os.path.join(self.prefix, "bin/vaskkit"), "build", "share/vaskapp/kits/example",
                          "--out", out], cwd=self.prefix, env={"PATH": ""}, timeout=WAIT)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(sorted(os.listdir(out)), ["lumen", "web"])
            self.assertTrue(os.path.isfile(os.path.join(out, "web/kit.bin")))
            self.assertTrue(os.path.isfile(os.path.join(out, "web/index.html")))
            os.mkdir(run_dir)
            data = os.path.join(SOURCE, "tests/data/kit")
            result = run([os.path.join(out, "lumen")], cwd=run_dir, input="1", timeout=WAIT,
                         env={"PATH": "", "SHELL": "/bin/sh", "SDL_AUDIODRIVER": "dummy",
                              "VASK_DISPLAY": "headless", "VASK_KEYS": os.path.join(data, "example.keys")})
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            with open(os.path.join(run_dir, "IrisVale.APP"), "rb") as written, \
                 open(os.path.join(data, "example.app"), "rb") as expected:
                self.assertEqual(written.read(), expected.read())

    def test_units_and_man_page_name_the_prefix(self):
        with open(os.path.join(self.prefix, "lib/systemd/system/vaskapp@.service")) as unit:
            self.assertIn("ExecStart=/opt/vask/bin/vaskapp ", unit.read())
        with open(os.path.join(self.prefix, "share/man/man1/vaskapp.1")) as page:
            text = page.read()
        self.assertNotIn("@", re.sub(r"vaskapp@\\?\.service|%n|%P", "", text))
        self.assertIn("/opt/vask/lib/systemd/system/vaskapp.socket", text.replace("\\fR", "").replace("\\fI", ""))

    def test_units_verify(self):
        analyze = shutil.which("systemd-analyze")
        if not analyze:
            self.skipTest("systemd-analyze is not installed")
        # systemd checks the program exists, so the copies name the one installed in the staging tree;
        # anything it cannot parse is only a warning, hence no output at all is the pass.
        units = os.path.join(self.prefix, "lib/systemd/system")
        names = ["vaskapp.socket", "vaskapp@.service"]
        if os.path.exists(os.path.join(units, "vaskinbox.service")):
            names.append("vaskinbox.service")
        with tempfile.TemporaryDirectory(prefix="vask-units-") as copies:
            for name in names:
                text = read(os.path.join(units, name))
                with open(os.path.join(copies, name), "w") as copy:
                    copy.write(text.replace("ExecStart=/opt/vask/", f"ExecStart={self.prefix}/"))
            result = run([analyze, "verify", "--man=no"] + [os.path.join(copies, name) for name in names])
            self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_socket_unit_serves_the_door(self):
        """The service's ExecStart under systemd-socket-activate, in a working folder like the unit's
        state folder: a caller connects, gets the door's telnet offers and hangs up; the log line lands
        in the relative log file."""
        activate = shutil.which("systemd-socket-activate")
        if not activate:
            self.skipTest("systemd-socket-activate is not installed")
        unit_text = read(os.path.join(self.prefix, "lib/systemd/system/vaskapp@.service"))
        command = re.search(r"^ExecStart=(.*)$", unit_text, re.M).group(1).split()
        command[0] = os.path.join(self.root, command[0].lstrip("/"))
        socket_text = read(os.path.join(self.prefix, "lib/systemd/system/vaskapp.socket"))
        self.assertIn("Accept=yes", socket_text)
        with tempfile.TemporaryDirectory(prefix="vask-state-") as state:
            os.mkdir(os.path.join(state, "apps"))  # StateDirectory= makes it
            tmp = os.path.join(state, "tmp")  # the unit's private /tmp
            os.mkdir(tmp)
            probe = socket.socket()
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
            probe.close()
            server = subprocess.Popen([activate, "--accept", "--inetd", "-l", f"127.0.0.1:{port}",
                                       f"--setenv=TMPDIR={tmp}"] + command,
                                      cwd=state, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, start_new_session=True,
                                      env={"PATH": "/usr/bin:/bin"})
            try:
                deadline = time.monotonic() + WAIT
                while True:
                    try:
                        caller = socket.create_connection(("127.0.0.1", port))
                        break
                    except ConnectionRefusedError:
                        self.assertIsNone(server.poll(), "systemd-socket-activate ended")
                        self.assertLess(time.monotonic(), deadline)
                        time.sleep(0.02)
                caller.settimeout(WAIT)
                received = b""
                while b"\xff\xfb\x01" not in received or b"Please wait" not in received:  # IAC WILL ECHO
                    chunk = caller.recv(4096)
                    self.assertTrue(chunk, f"the door closed after {received!r}")
                    received += chunk
                caller.close()
                log = os.path.join(state, "door.log")
                while not (os.path.exists(log) and read(log).endswith("\n")):
                    self.assertLess(time.monotonic(), deadline, "no log line")
                    time.sleep(0.02)
                self.assertRegex(read(log), r" hang-up\n$")
                # The launcher removes what it unpacked once the door has ended.
                while os.listdir(tmp):
                    self.assertLess(time.monotonic(), deadline, "the unpacked program stays behind")
                    time.sleep(0.02)
            finally:
                os.killpg(server.pid, 15)
                server.wait(timeout=WAIT)
                server.stderr.close()


def needed(program):
    listing = run(["readelf", "-d", program]).stdout
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[(.*)\]", listing))


class LinkedLibraries(unittest.TestCase):
    """What a package needs of the system it lands on: SDL2 and libopenmpt are loaded when there, and
    outside the sanitized build nothing but the C library and libgcc_s is asked for."""

    def static_build(self):
        return re.search(r"^VASK_STATIC_LIBRARIES:BOOL=ON$", read(os.path.join(BUILD, "CMakeCache.txt")), re.M)

    def test_launcher_needs_only_the_c_library(self):
        self.assertEqual(needed(os.path.join(BUILD, "launcher")) - {"libdl.so.2"}, {"libc.so.6"})

    def test_child(self):
        libraries = needed(os.path.join(BUILD, "appgen.child"))
        self.assertIn("libc.so.6", libraries)
        for loaded in ["libSDL2-2.0.so.0", "libopenmpt.so.0"]:
            self.assertNotIn(loaded, libraries)
        if self.static_build():
            system = {"libc.so.6", "libm.so.6", "libgcc_s.so.1", "libdl.so.2", "libpthread.so.0"}
            self.assertEqual({name for name in libraries if not name.startswith("ld-linux")} - system, set())


class RefusedStaging(unittest.TestCase):
    def test_missing_or_not_a_folder(self):
        with tempfile.TemporaryDirectory() as tmp:
            missing = os.path.join(tmp, "nowhere")
            a_file = os.path.join(tmp, "file")
            open(a_file, "w").close()
            for destdir in [missing, a_file]:
                with self.subTest(destdir=destdir):
                    result = install(destdir)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertIn(destdir, result.stderr)
                    self.assertIn("does not exist", result.stderr)
            self.assertFalse(os.path.exists(missing))

    def test_read_only(self):
        with tempfile.TemporaryDirectory() as tmp:
            target = os.path.join(tmp, "ro")
            os.mkdir(target)
            script = os.path.join(SOURCE, "scripts/install.sh")
            if os.geteuid() != 0:
                os.chmod(target, 0o555)
                result = run([script, BUILD, "/usr", target], cwd=SOURCE)
                os.chmod(target, 0o755)
            else:
                # root writes through permissions: a read-only bind mount in a namespace of its own.
                inner = f'mount --bind "$1" "$1" && mount -o remount,ro,bind "$1" && exec "$2" "$3" /usr "$1"'
                result = run(["unshare", "-m", "sh", "-c", inner, "sh", target, script, BUILD], cwd=SOURCE)
                if "unshare" in result.stderr and "Operation not permitted" in result.stderr:
                    self.skipTest("no mount namespace here")
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(f"DESTDIR {target} is not writable", result.stderr)
            self.assertEqual(os.listdir(target), [])


class ManPage(unittest.TestCase):
    def setUp(self):
        with open(os.path.join(SOURCE, "packaging/vaskapp.1")) as page:
            self.source = page.read()

    def test_renders_without_warnings(self):
        result = run(["groff", "-man", "-ww", "-z", "-Tutf8", os.path.join(SOURCE, "packaging/vaskapp.1")])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, "")

    def test_every_option_of_the_help(self):
        result = run([os.path.join(BUILD, "appgen"), "--help"], timeout=WAIT)
        options = set(re.findall(r"^\s+(--[a-z0-9-]+)", result.stdout, re.M)) | {"--version"}
        self.assertGreater(len(options), 5)
        documented = set(re.findall(r"^\.B[IR]? (\\-\\-[a-z0-9]+(?:\\-[a-z0-9]+)*)", self.source, re.M))
        self.assertEqual({o.replace("-", "\\-") for o in options}, documented)

    def test_every_variable_of_the_guides(self):
        variables = set()
        for guide in ["README.md", "docs/applicants.md", "docs/sysops.md", "docs/groups.md"]:
            with open(os.path.join(SOURCE, guide)) as text:
                variables |= set(re.findall(r"^\| `([A-Z][A-Z_]+)` \|", text.read(), re.M))
        self.assertIn("VASK_COLOURS", variables)
        for name in sorted(variables):
            with self.subTest(variable=name):
                self.assertRegex(self.source, rf"\.B {re.escape(name)}\b")


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not shutil.which("dpkg-deb"):
            raise unittest.SkipTest("dpkg-deb is not installed")
        cls.out = tempfile.TemporaryDirectory(prefix="vask-deb-")
        result = run([os.path.join(SOURCE, "scripts/make-deb.sh"), BUILD], cwd=SOURCE,
                     env=dict(os.environ, VASK_DEB_COMPRESSION="gzip", VASK_DEB_DIR=cls.out.name))
        if result.returncode != 0 or result.stderr:
            raise AssertionError(result.stdout + result.stderr)
        cls.deb = result.stdout.strip().splitlines()[-1]

    @classmethod
    def tearDownClass(cls):
        cls.out.cleanup()

    def test_name_and_control(self):
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        self.assertRegex(os.path.basename(self.deb), rf"^vaskapp_\d+\.\d+\.\d+_{arch}\.deb$")
        control = run(["dpkg-deb", "-f", self.deb]).stdout
        self.assertIn(f"Architecture: {arch}\n", control)
        depends = re.search(r"^Depends: (.*)$", control, re.M).group(1)
        names = [entry.split()[0] for entry in depends.split(", ")]
        self.assertEqual(len(names), len(set(names)), depends)
        self.assertRegex(depends, r"(^|, )libc6\b")
        # Loaded when there: recommended, or depended on where another program links it (vaskkit).
        recommends = re.search(r"^Recommends: (.*)$", control, re.M).group(1)
        for package in ["libopenmpt0", "libsdl2-2.0-0"]:
            with self.subTest(package=package):
                self.assertRegex(depends + ", " + recommends, rf"(^|, ){re.escape(package)}\b")

    def test_contents(self):
        listing = run(["dpkg-deb", "-c", self.deb]).stdout
        for path in ["./usr/bin/vaskapp", "./usr/bin/appgen", "./usr/share/man/man1/vaskapp.1.gz",
                     "./usr/lib/systemd/system/vaskapp.socket", "./usr/lib/systemd/system/vaskapp@.service",
                     "./usr/share/doc/vaskapp/copyright"]:
            with self.subTest(path=path):
                self.assertRegex(listing, rf" root/root .*{re.escape(path)}$".replace("$", "(\n|$)"))

    def test_refused_on_another_architecture(self):
        """The same package claiming a foreign architecture: dpkg will not install it."""
        native = run(["dpkg", "--print-architecture"]).stdout.strip()
        foreign = "arm64" if native != "arm64" else "amd64"
        with tempfile.TemporaryDirectory() as tmp:
            tree, copy = os.path.join(tmp, "tree"), os.path.join(tmp, "foreign.deb")
            self.assertEqual(run(["dpkg-deb", "-R", self.deb, tree]).returncode, 0)
            control = os.path.join(tree, "DEBIAN/control")
            text = read(control).replace(f"Architecture: {native}\n", f"Architecture: {foreign}\n")
            with open(control, "w") as file:
                file.write(text)
            self.assertEqual(run(["dpkg-deb", "--root-owner-group", "-Zgzip", "-b", tree, copy]).returncode, 0)
            result = run(["dpkg", "--dry-run", "-i", copy])
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(f"package architecture ({foreign}) does not match system ({native})", result.stderr)

    def test_unpacks_and_runs(self):
        with tempfile.TemporaryDirectory() as root:
            self.assertEqual(run(["dpkg-deb", "-x", self.deb, root]).returncode, 0)
            result = run([os.path.join(root, "usr/bin/vaskapp"), "--version"], cwd=root, timeout=WAIT)
            self.assertEqual(result.returncode, 0, result.stderr)
            unit = read(os.path.join(root, "usr/lib/systemd/system/vaskapp@.service"))
            self.assertIn("ExecStart=/usr/bin/vaskapp --stdio --telnet", unit)


if __name__ == "__main__":
    SOURCE, BUILD = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)

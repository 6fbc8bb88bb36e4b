#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""make portability: the release archives in fresh Debian roots, as a sysop would run them.

    portability.py DIST_DIR BUILD_DIR [ROOT ...]

Makes each root with debootstrap (Debian 11 and 12 for x86-64, Debian 11 for arm64 run through
qemu-user-static), with only the runtime libraries a user installs (SDL2, libopenmpt; none at all in
the bare root), unpacks the
archive of its architecture into /opt/vaskapp and runs: `vaskapp --version`; a whole headless
interview through the packaged program, its application file compared with the golden one; a whole
door session over a socket pair, typed by the tests' telnet client page by page; the example kit
checked, built and drawn as PNG by the archive's vaskkit with nothing on PATH, and its package's
interview, with music chosen; the inbox served on a loopback port, taking an application by POST,
ended by SIGTERM.
Prints a table; a
step that did not run says so and why. The status is 1 when any step did not pass.
BUILD_DIR is a build tree with the tests' door_page_dump (the expected pages).
"""
import glob
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
ROOTS = {
    # name: (Debian suite, Debian architecture, archive architecture, what a user installed)
    "debian11-amd64": ("bullseye", "amd64", "x86_64", "libsdl2-2.0-0,libopenmpt0"),
    "debian12-amd64": ("bookworm", "amd64", "x86_64", "libsdl2-2.0-0,libopenmpt0"),
    "debian11-arm64": ("bullseye", "arm64", "aarch64", "libsdl2-2.0-0,libopenmpt0"),
    # An applicant's system with nothing added: no SDL2, no libopenmpt.
    "debian11-amd64-bare": ("bullseye", "amd64", "x86_64", ""),
}
GOLDEN = os.path.join(SOURCE, "tests/data/e2e/full.app")
KEYS = os.path.join(SOURCE, "tests/data/e2e/full.keys")
ENVIRONMENT = ["PATH=/usr/bin:/bin", "HOME=/", "TERM=xterm", "SHELL=/bin/sh"]
STEP_TIMEOUT = 600


class StepFailed(Exception):
    pass


def host_arch():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()


def host_suite():
    try:
        return re.search(r"^VERSION_CODENAME=(\S+)", open("/etc/os-release").read(), re.M).group(1)
    except (OSError, AttributeError):
        return None


def mirror():
    for path in glob.glob("/etc/apt/sources.list.d/*.sources") + ["/etc/apt/sources.list"]:
        try:
            text = open(path).read()
        except OSError:
            continue
        found = re.search(r"^(?:URIs:\s*|deb\s+)(http\S+/debian)\s*$", text, re.M) or \
            re.search(r"^deb\s+(http\S+/debian)\s", text, re.M)
        if found:
            return found.group(1)
    return "http://deb.debian.org/debian"


def register_qemu(arch):
    """Foreign programs in a root start through qemu: the kernel's binfmt_misc entry, which
    qemu-user-static's own file describes (a machine with systemd registers it at boot)."""
    entry = f"/proc/sys/fs/binfmt_misc/qemu-{arch}"
    if os.path.exists(entry):
        return
    if not os.path.exists("/proc/sys/fs/binfmt_misc/register"):
        subprocess.run(["mount", "-t", "binfmt_misc", "binfmt_misc", "/proc/sys/fs/binfmt_misc"],
                       capture_output=True)
    conf = f"/usr/lib/binfmt.d/qemu-{arch}.conf"
    if not os.path.exists(conf):
        raise StepFailed(f"{conf} is missing (qemu-user-static not installed)")
    try:
        with open("/proc/sys/fs/binfmt_misc/register", "w") as register:
            register.write(open(conf).read().strip())
    except OSError as e:
        raise StepFailed(f"cannot register qemu-{arch} with binfmt_misc: {e}")


def make_root(path, suite, arch, runtime):
    if os.path.exists(os.path.join(path, ".complete")):
        return
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    log = path + ".log"
    foreign = arch != host_arch()
    command = ["debootstrap", "--variant=minbase", f"--arch={arch}"] + ([f"--include={runtime}"] if runtime else [])
    if foreign:
        register_qemu("aarch64")
        command.append("--foreign")
    with open(log, "w") as out:
        done = subprocess.run(command + [suite, path, mirror()], stdout=out, stderr=subprocess.STDOUT)
        if done.returncode == 0 and foreign:
            shutil.copy("/usr/bin/qemu-aarch64-static", os.path.join(path, "usr/bin"))
            done = subprocess.run(["chroot", path, "/debootstrap/debootstrap", "--second-stage"],
                                  stdout=out, stderr=subprocess.STDOUT)
    if done.returncode != 0:
        tail = open(log).read().strip().splitlines()[-3:]
        raise StepFailed(f"debootstrap {suite} {arch} failed: {' / '.join(tail)} (whole log: {log})")
    open(os.path.join(path, ".complete"), "w").close()


def in_root(root, script, environment=ENVIRONMENT, **options):
    """Runs a shell script in the root with /proc and /dev, in a mount namespace of its own (the
    mounts go with it), with the plain environment a board or a login gives."""
    inner = " && ".join([
        f"mount -t proc proc {shlex.quote(root)}/proc",
        f"mount --rbind /dev {shlex.quote(root)}/dev",
        f"exec chroot {shlex.quote(root)} /usr/bin/env -i {' '.join(environment)} /bin/sh -c {shlex.quote(script)}",
    ])
    return subprocess.Popen(["unshare", "--mount", "--propagation", "private", "sh", "-c", inner], **options)


def run_in_root(root, script, timeout=STEP_TIMEOUT):
    process = in_root(root, script, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    try:
        out, err = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        raise StepFailed(f"no end within {timeout} s")
    return process.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def install_archive(root, archive):
    target = os.path.join(root, "opt/vaskapp")
    shutil.rmtree(target, ignore_errors=True)
    os.makedirs(target)
    subprocess.run(["tar", "-xzf", archive, "-C", target, "--strip-components=1"], check=True)


def step_version(root, version):
    status, out, err = run_in_root(root, "/opt/vaskapp/bin/vaskapp --version")
    if status != 0 or f"vaskapp {version}" not in out:
        raise StepFailed(f"status {status}: {(out + err).strip()[:300]}")
    return out.splitlines()[0]


def step_interview(root):
    work = os.path.join(root, "srv/interview")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(KEYS, os.path.join(work, "full.keys"))
    # The device menu's key (4: no music) from standard input, the interview from the key script.
    status, out, err = run_in_root(
        root, "cd /srv/interview && printf 4 | VASK_DISPLAY=headless VASK_KEYS=full.keys "
              "SDL_AUDIODRIVER=dummy /opt/vaskapp/bin/vaskapp >/dev/null")
    written = sorted(set(os.listdir(work)) - {"full.keys"})
    if status != 1:
        raise StepFailed(f"status {status} (1 expected): {err.strip()[:300]}")
    if written != ["NyxRay.APP"]:
        raise StepFailed(f"left {written} instead of NyxRay.APP: {err.strip()[:300]}")
    if open(os.path.join(work, "NyxRay.APP"), "rb").read() != open(GOLDEN, "rb").read():
        raise StepFailed("NyxRay.APP differs from the golden file")
    return "NyxRay.APP equal to the golden file"


def step_kit(root, runtime):
    """The archive's vaskkit, with nothing on PATH, checks the example kit, builds it and writes its
    pages as PNG in the root (without libopenmpt it checks the music's layout and says so in one
    line); then the package runs the interview in the root with the Sound Blaster chosen: without
    libopenmpt it says so in one line and goes on."""
    work = os.path.join(root, "srv/kit")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(os.path.join(work, "run"))
    shutil.copy(os.path.join(SOURCE, "tests/data/kit/example.keys"), work)
    kit = "cd /opt/vaskapp && PATH= bin/vaskkit"
    status, out, err = run_in_root(root, f"{kit} check kits/example")
    noted = "libopenmpt0 is not installed" in err
    if status != 0 or "no fault" not in out or noted != (runtime == ""):
        raise StepFailed(f"vaskkit check: status {status}: {(out + err).strip()[:300]}")
    status, out, err = run_in_root(root, f"{kit} build kits/example --out /srv/kit/out")
    if status != 0 or not os.path.exists(os.path.join(work, "out/lumen")):
        raise StepFailed(f"vaskkit build: status {status}: {err.strip()[:300]}")
    status, out, err = run_in_root(root, f"{kit} preview kits/example --png /srv/kit/png")
    pictures = sorted(os.listdir(os.path.join(work, "png"))) if os.path.isdir(os.path.join(work, "png")) else []
    expected = sorted(f"{page}.png" for page in
                      ["title", "general", "essay", "menu", "position-1", "position-2", "position-3", "closing",
                       "credits"])
    if status != 0 or pictures != expected:
        raise StepFailed(f"vaskkit preview --png: status {status}, {pictures}: {err.strip()[:300]}")
    status, out, err = run_in_root(
        root, "cd /srv/kit/run && printf 1 | VASK_DISPLAY=headless VASK_KEYS=../example.keys "
              "SDL_AUDIODRIVER=dummy /srv/kit/out/lumen")
    if status != 1:
        raise StepFailed(f"status {status} (1 expected): {(out + err).strip()[-300:]}")
    said = "Music needs libopenmpt0" in out
    if said != (runtime == ""):
        raise StepFailed(f"the line about libopenmpt0 {'missing' if not said else 'shown with it installed'}")
    expected = open(os.path.join(SOURCE, "tests/data/kit/example.app"), "rb").read()
    written = os.path.join(work, "run/IrisVale.APP")
    if not os.path.exists(written) or open(written, "rb").read() != expected:
        raise StepFailed(f"IrisVale.APP missing or not the expected file: {err.strip()[:300]}")
    return f"check, build and {len(pictures)} PNG pages with PATH empty; IrisVale.APP equal" + (
        "; without libopenmpt the check and the music each say so in one line" if said else "")


def step_inbox(root, program="/opt/vaskapp/bin/vaskinbox"):
    """vaskinbox serve in the root on a free loopback port (the port from its first log line), one
    application POSTed as the page sends it: 201, the file in OUTDIR equal to what was sent, then a
    clean end on SIGTERM."""
    import http.client
    import json
    work = os.path.join(root, "srv/inbox")
    shutil.rmtree(work, ignore_errors=True)
    for folder in ["web", "out"]:
        os.makedirs(os.path.join(work, folder))
    with open(os.path.join(work, "web/index.html"), "w") as page:
        page.write("<!doctype html><title>page</title>\n")
    process = in_root(root, f"exec {program} serve --data /srv/inbox/data --web /srv/inbox/web "
                            "--out /srv/inbox/out --listen 127.0.0.1:0",
                      stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        said, listening = "", None
        while not listening:
            line = process.stderr.readline().decode(errors="replace")
            if not line:
                raise StepFailed(f"ended before listening: {said.strip()[-300:]}")
            said += line
            listening = re.search(r"listening on http://([0-9.]+):(\d+)/", line)
        body = open(GOLDEN, "rb").read()
        connection = http.client.HTTPConnection(listening.group(1), int(listening.group(2)), timeout=60)
        connection.request("POST", "/applications", body, {"X-Application-File": "NyxRay.APP",
                                                           "Content-Type": "application/octet-stream"})
        answer = connection.getresponse()
        reply = answer.read().decode(errors="replace")
        connection.close()
        if answer.status != 201 or json.loads(reply).get("file") != "NyxRay.APP":
            raise StepFailed(f"POST /applications: {answer.status} {reply[:200]}")
        written = os.path.join(work, "out/NyxRay.APP")
        if not os.path.exists(written) or open(written, "rb").read() != body:
            raise StepFailed("NyxRay.APP missing from OUTDIR or not the bytes sent")
        process.terminate()
        status = process.wait(timeout=60)
        if status != 0:
            raise StepFailed(f"status {status} after SIGTERM: {process.stderr.read(2000).decode(errors='replace')[:300]}")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stderr.close()
    return "201 " + reply.strip() + ", the file in OUTDIR equal to the one sent, status 0 on SIGTERM"


def door_session(root, pages, command, state, out, log, environment=ENVIRONMENT):
    """A whole interview typed over a socket pair into the door started in the root by command, in
    the folder state (a path in the root); the application file lands in out, the log line in log."""
    import door_harness as h
    from telnet_client import SYNCTERM_ANSWERS, TelnetClient
    host = lambda path: os.path.join(root, path.lstrip("/"))  # noqa: E731
    ours, theirs = socket.socketpair()
    # The launcher unpacks the program into the run folder ($TMPDIR, /tmp or the working folder).
    runs = [state, "/tmp"]
    before = {place: set(os.listdir(host(place))) for place in runs}
    errors = open(host(state) + ".stderr", "wb")
    process = in_root(root, f"cd {shlex.quote(state)} && exec {command}", environment,
                      stdin=theirs, stdout=theirs, stderr=errors, start_new_session=True)
    theirs.close()
    client = TelnetClient(ours, answers=SYNCTERM_ANSWERS)
    try:
        # The door is its own server here: the credits wait for a key (or a minute) before it hangs up.
        h.type_script(client, pages, h.key_script(KEYS), font=True, own_server=True)
        client.send_key(" ")
        h.wait_closed(client)
        status = process.wait(timeout=60)
    except (AssertionError, subprocess.TimeoutExpired) as e:
        process.kill()
        raise StepFailed(str(e).splitlines()[0][:300])
    finally:
        ours.close()
        errors.close()
    written = os.listdir(host(out))
    if status != 0 or written != ["NyxRay.APP"]:
        raise StepFailed(f"status {status}, out folder {written}: {open(host(state) + '.stderr').read()[:300]}")
    if open(os.path.join(host(out), "NyxRay.APP"), "rb").read() != open(GOLDEN, "rb").read():
        raise StepFailed("NyxRay.APP differs from the golden file")
    text = open(host(log)).read()
    if "file written NyxRay.APP" not in text:
        raise StepFailed(f"log line: {text.strip()[:200]}")
    for place in runs:
        left = set(os.listdir(host(place))) - before[place] - {os.path.basename(out), os.path.basename(log)}
        if left:
            raise StepFailed(f"the unpacked program stays behind in {place}: {sorted(left)}")
    return f"{len(pages)} pages as the headless run, file equal to the golden, log: file written"


def step_door(root, pages):
    door = os.path.join(root, "srv/door")
    shutil.rmtree(door, ignore_errors=True)
    for folder in ["work", "out"]:
        os.makedirs(os.path.join(door, folder))
    return door_session(root, pages, "/opt/vaskapp/bin/vaskapp --stdio --telnet --out /srv/door/out "
                        "--log /srv/door/door.log", "/srv/door/work", "/srv/door/out", "/srv/door/door.log")


def step_package(root, package, pages):
    """apt installs the package (its dependencies from Debian's archive), then a door session through
    the command line of its service unit, in the unit's state folder, as systemd starts it for each
    connection of the socket unit (Accept=yes, the connection as standard input and output)."""
    if not package:
        raise StepFailed("no package for this root (make deb on a host of its release)")
    shutil.copy(package, os.path.join(root, "tmp"))
    status, out, err = run_in_root(root, "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "
                                         f"./tmp/{os.path.basename(package)} >/dev/null")
    if status != 0:
        raise StepFailed(f"apt-get install: status {status}: {err.strip()[-300:]}")
    unit = open(os.path.join(root, "usr/lib/systemd/system/vaskapp@.service")).read()
    command = re.search(r"^ExecStart=(.*)$", unit, re.M).group(1)
    state = re.search(r"^WorkingDirectory=(.*)$", unit, re.M).group(1)
    if "Accept=yes" not in open(os.path.join(root, "usr/lib/systemd/system/vaskapp.socket")).read():
        raise StepFailed("the socket unit does not accept connections one by one")
    host_state = os.path.join(root, state.lstrip("/"))
    shutil.rmtree(host_state, ignore_errors=True)
    os.makedirs(os.path.join(host_state, "apps"))  # StateDirectory= makes both
    out = re.search(r"--out (\S+)", command).group(1)
    log = re.search(r"--log (\S+)", command).group(1)
    # systemd gives a service no SHELL.
    plain = [v for v in ENVIRONMENT if not v.startswith("SHELL=")]
    detail = door_session(root, pages, command, state, os.path.join(state, out), os.path.join(state, log), plain)
    return f"installed by apt; unit's command line: {detail}"


def main():
    dist, build = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    names = sys.argv[3:] or list(ROOTS)
    os.environ["VASK_BUILD_DIR"] = build
    os.environ["VASK_SOURCE_DIR"] = SOURCE
    sys.path.insert(0, os.path.join(SOURCE, "tests/door"))
    import door_harness as h
    version = re.search(r"project\(vaskapp VERSION ([0-9.]+)", open(os.path.join(SOURCE, "CMakeLists.txt")).read()).group(1)
    pages = None
    pages_error = None
    try:
        pages = h.headless_pages(KEYS, expect_file=GOLDEN)
    except Exception as e:  # the expected pages are the host's; without them the door step cannot run
        pages_error = str(e)
    rows = []
    for name in names:
        suite, arch, archive_arch, runtime = ROOTS[name]
        root = os.path.join(dist, "roots", name)
        archive = os.path.join(dist, f"vaskapp-{version}-linux-{archive_arch}.tar.gz")
        steps = [("vaskapp --version", lambda: step_version(root, version)),
                 ("headless interview", lambda: step_interview(root)),
                 ("door session", lambda: step_door(root, pages)),
                 ("example kit from the archive", lambda: step_kit(root, runtime)),
                 ("inbox serve and a POST", lambda: step_inbox(root))]
        if suite == host_suite() and arch == host_arch() and runtime:
            package = (glob.glob(os.path.join(build, f"vaskapp_{version}_{arch}.deb")) or [None])[0]
            steps.append(("package and its units", lambda: step_package(root, package, pages)))
            steps.append(("the package's vaskinbox", lambda: step_inbox(root, "/usr/bin/vaskinbox")))
        try:
            if not os.path.exists(archive):
                raise StepFailed(f"{archive} is missing (make dist)")
            started = time.monotonic()
            make_root(root, suite, arch, runtime)
            install_archive(root, archive)
            rows.append((name, "root and archive", "passed", f"{time.monotonic() - started:.0f} s"))
        except (StepFailed, subprocess.CalledProcessError, OSError) as e:
            rows.append((name, "root and archive", "FAILED", str(e)))
            rows += [(name, step, "not run", "no root") for step, _ in steps]
            continue
        for step, run in steps:
            if step in ("door session", "package and its units") and pages is None:
                rows.append((name, step, "not run", f"no expected pages: {pages_error}"))
                continue
            started = time.monotonic()
            try:
                detail = run()
                rows.append((name, step, "passed", f"{detail} ({time.monotonic() - started:.1f} s)"))
            except StepFailed as e:
                rows.append((name, step, "FAILED", str(e)))
            print(f"{name}: {rows[-1][1]}: {rows[-1][2]}", file=sys.stderr, flush=True)
    print("| root | step | result | detail |")
    print("|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(cell.replace("|", "/").replace("\n", " ") for cell in row) + " |")
    return 0 if all(row[2] == "passed" for row in rows) else 1


if __name__ == "__main__":
    sys.exit(main())

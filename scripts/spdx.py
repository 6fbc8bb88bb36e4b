#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Puts the licence line at the top of every source file of ours, or with --check lists those without it.

    python3 scripts/spdx.py [--check]
"""
import pathlib
import subprocess
import sys

TAG = "SPDX-License-Identifier: GPL-2.0-or-later"
SLASH = {".cpp", ".h", ".c", ".js", ".mjs", ".cjs", ".css"}
HASH = {".cmake", ".py", ".sh"}
HASH_NAMES = {"CMakeLists.txt", "Makefile", "run"}


def comment_for(path):
    if path.suffix in SLASH:
        return "// " + TAG
    if path.suffix in HASH or path.name in HASH_NAMES:
        return "# " + TAG
    if path.suffix == ".html":
        return "<!-- " + TAG + " -->"
    return None


def tracked_files(root):
    out = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=root, check=True,
                         capture_output=True, text=True).stdout
    return [root / line for line in out.splitlines() if line]


def main():
    check = "--check" in sys.argv[1:]
    root = pathlib.Path(__file__).resolve().parent.parent
    missing = []
    for path in tracked_files(root):
        line = comment_for(path)
        if line is None or not path.is_file() or "node_modules" in path.parts:
            continue
        text = path.read_text(encoding="utf-8")
        if TAG in "\n".join(text.splitlines()[:3]):
            continue
        missing.append(path.relative_to(root))
        if check:
            continue
        lines = text.splitlines(keepends=True)
        # A shebang or an HTML doctype must stay on the first line.
        at = 1 if lines and (lines[0].startswith("#!") or lines[0].lower().startswith("<!doctype")) else 0
        lines.insert(at, line + "\n")
        path.write_text("".join(lines), encoding="utf-8")
    if check and missing:
        for path in missing:
            print(f"{path}: no '{TAG}' line at the top", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

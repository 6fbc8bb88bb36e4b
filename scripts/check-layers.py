#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks every quoted #include of the tree against the layer table in docs/architecture.md: a file
may include its own layer and the layers its row names, nothing above. Prints each include that runs
up a layer and exits 1; with --show, prints which layer uses which (the picture the table states).

  scripts/check-layers.py [ROOT] [--show]"""
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def read_table(root):
    """The rows of the table under the heading "## Layers": name, paths (longest prefix wins), uses."""
    text = open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8").read()
    section = text.split("\n## Layers\n", 1)
    if len(section) != 2:
        sys.exit("docs/architecture.md: no section '## Layers'")
    rows = []
    for line in section[1].splitlines():
        if line.startswith("## "):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) < 3 or not line.startswith("|") or set(cells[0]) <= {"-"} or cells[0] == "layer":
            continue
        paths = re.findall(r"`([^`]+)`", cells[1])
        uses = [u.strip() for u in re.sub(r"\(.*?\)", "", cells[2]).split(",") if u.strip()]
        rows.append((cells[0], paths, uses))
    names = {name for name, _, _ in rows}
    for name, _, uses in rows:
        for use in uses:
            if use not in names and use not in ("nothing", "everything"):
                sys.exit(f"docs/architecture.md: layer '{name}' uses '{use}', which is no layer")
    return rows


def layer_of(path, rows):
    best, length = None, -1
    for name, paths, _ in rows:
        for p in paths:
            if (path == p or (p.endswith("/") and path.startswith(p))) and len(p) > length:
                best, length = name, len(p)
    return best


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    show = "--show" in sys.argv
    root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
    rows = read_table(root)
    allowed = {name: set(uses) for name, _, uses in rows}
    faults, uses_seen, files = [], {}, 0
    for name, paths, _ in rows:
        for p in paths:
            full = os.path.join(root, p)
            if os.path.isfile(full):
                candidates = [p]
            else:
                candidates = []
                for folder, dirs, names in os.walk(full):
                    dirs.sort()
                    for n in sorted(names):
                        if n.endswith(SOURCE_SUFFIXES):
                            candidates.append(os.path.relpath(os.path.join(folder, n), root))
            for source in candidates:
                own = layer_of(source, rows)
                if own != name:
                    continue  # a longer path of another row holds it
                files += 1
                text = open(os.path.join(root, source), encoding="utf-8", errors="replace").read()
                for match in INCLUDE.finditer(text):
                    target = match.group(1)
                    if not os.path.exists(os.path.join(root, target)):
                        continue  # generated in the build tree, or a library's own header
                    other = layer_of(target, rows)
                    if other is None or other == own:
                        continue
                    uses_seen.setdefault(own, set()).add(other)
                    if "everything" in allowed[own] or other in allowed[own]:
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{source}:{line}: includes {target}: the {own} layer may not use the {other} layer")
    if show:
        for name, _, _ in rows:
            print(f"{name}: {', '.join(sorted(uses_seen.get(name, ()))) or 'nothing'}")
    for fault in faults:
        print(fault)
    if not faults and not show:
        print(f"{files} files, every include down the layers")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

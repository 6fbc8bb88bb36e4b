#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Checks every relative link and picture of the tree's Markdown files: the file it names must exist
and, for a link into a Markdown file, the heading after '#' too (GitHub's anchors). Addresses with a
scheme are left alone, and so are code blocks and code spans. Prints each broken link as
FILE:LINE: TARGET: why, and exits 1.

  scripts/check-links.py [ROOT]"""
import os
import re
import sys

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")
SKIPPED_FOLDERS = ("node_modules", ".git")


def markdown_files(root):
    for folder, subfolders, files in os.walk(root):
        # Build trees hold copies; a folder named *_fixture holds faults on purpose.
        subfolders[:] = sorted(s for s in subfolders
                               if s not in SKIPPED_FOLDERS and not s.startswith("build") and not s.endswith("_fixture"))
        for name in sorted(files):
            if name.endswith(".md"):
                yield os.path.join(folder, name)


def prose_lines(text):
    """(line number, line) outside fenced and indented code blocks, code spans blanked."""
    fenced = False
    previous_blank = True
    indented = False
    for number, line in enumerate(text.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if fenced:
            continue
        if line.startswith("    ") and (previous_blank or indented) and not re.match(r"\s*([-*]|\d+\.)\s", line):
            indented = True
        elif line.strip():
            indented = False
        previous_blank = not line.strip()
        if indented:
            continue
        yield number, re.sub(r"`+[^`]*`+", "", line)


def anchors(path, cache={}):
    """The anchors GitHub makes for the headings of a Markdown file."""
    if path not in cache:
        seen = {}
        found = set()
        text = open(path, encoding="utf-8").read()
        for _, line in prose_lines(text):
            heading = re.match(r"#{1,6}\s+(.*?)\s*#*\s*$", line)
            if not heading:
                continue
            slug = re.sub(r"[^\w\- ]", "", heading.group(1).lower()).replace(" ", "-")
            count = seen.get(slug, 0)
            seen[slug] = count + 1
            found.add(slug if count == 0 else f"{slug}-{count}")
        cache[path] = found
    return cache[path]


def check(root):
    faults = []
    for path in markdown_files(root):
        text = open(path, encoding="utf-8").read()
        for number, line in prose_lines(text):
            for target in LINK.findall(line):
                if SCHEME.match(target):
                    continue
                file_part, _, anchor = target.partition("#")
                linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
                where = f"{os.path.relpath(path, root)}:{number}: {target}"
                if not os.path.exists(linked):
                    faults.append(f"{where}: no such file")
                elif anchor and linked.endswith(".md") and anchor not in anchors(linked):
                    faults.append(f"{where}: no such heading")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(os.path.abspath(root))
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

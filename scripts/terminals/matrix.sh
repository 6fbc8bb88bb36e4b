#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make terminals: the program in every installed terminal emulator; the table and the sheet of
# screenshots go to docs/.
#   matrix.sh <build dir> [emulator ...]
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/vask-matrix.XXXXXX")
/usr/bin/python3 "$here/run.py" "$build/appgen" "$out" "$@"
cp "$out/terminals.md" "$out/terminals.png" "$here/../../docs/"
cat "$out/terminals.md"
rm -rf "$out"

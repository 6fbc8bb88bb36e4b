#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make terminals: the program in every installed terminal emulator; the table and the sheet of
# screenshots go to docs/.
#   matrix.sh <build dir> [emulator program ...]   (VASK_MATRIX_KEEP=1 keeps every run's frames)
set -euo pipefail
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/vask-matrix.XXXXXX")
/usr/bin/python3 "$here/run.py" "$build/appgen" "$out" "$@" | tee "$out/log"
work=$(tail -n1 "$out/log")
cp "$out/terminals.md" "$out/terminals.png" "$here/../../docs/"
cat "$out/terminals.md"
# The runs' folders hold every grabbed frame (some hundred MB): kept only when asked.
case "$work" in
  */vask-terminals-*) if [ -n "${VASK_MATRIX_KEEP:-}" ]; then echo "runs kept in $work"; else rm -rf "$work"; fi ;;
esac
rm -rf "$out"

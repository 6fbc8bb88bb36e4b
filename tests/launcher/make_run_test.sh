#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# `make run` on a built tree: the launcher's status 1 ends the target quietly, and the run needs
# nothing but the program.
#   make_run_test.sh <source dir> <build dir>
set -euo pipefail
source=$1
build=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
status=0
# '4' at the menu; with no terminal and no key script the program says how to choose a display and ends.
printf 4 | SHELL=/bin/sh make -s -C "$source" run BUILD="$build" JOBS=1 >"$out" 2>&1 || status=$?
cat "$out"
[ "$status" -eq 0 ] || { echo "FAIL: make run ended with $status"; exit 1; }
grep -q "Please wait" "$out" || { echo "FAIL: the program did not run"; exit 1; }
if grep -q "Error 1" "$out"; then echo "FAIL: make reported the launcher's status as an error"; exit 1; fi
echo PASS

#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs inside the emulator: the terminal's state before, the program (its output kept in a
# typescript), the state after; then holds the window for the screenshot of what was left.
cd "$VASK_MATRIX_DIR" || exit 1
here=$(dirname "$0")
/usr/bin/python3 "$here/state.py" before.json $VASK_MATRIX_STATE_ARGS
touch ready
VASK_DISPLAY=terminal script -q -f -e -c "$VASK_MATRIX_PROGRAM" typescript
echo $? > status
/usr/bin/python3 "$here/state.py" after.json $VASK_MATRIX_STATE_ARGS
touch done
sleep 120

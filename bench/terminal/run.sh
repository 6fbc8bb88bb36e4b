#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the terminal display's figures: terminal_figures <build dir> (the program runs appgen).
set -euo pipefail
build=${1:-build}
cmake --build "$build" --target terminal_figures appgen >/dev/null
"$build/figures/terminal_figures" "$build"

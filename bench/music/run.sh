#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the music figures: music_figures <module>... (the default music and two of Debian's
# tecnoballz-data modules, read in place and never packaged).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target music_figures >/dev/null
mods=/usr/share/games/tecnoballz/musics
"$build/figures/music_figures" "$here/../../launcher/music/vask.mod" "$mods/tecnoballz.mod" \
  "$mods/fridge-in-space_from_reg-zbb.mod"

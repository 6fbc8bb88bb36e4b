#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs every Debian package the build, the tests and the programs need, when one is missing.
#   install-deps.sh            what make, make test and make run need
#   install-deps.sh terminals  also the terminal emulators of make terminals
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev
  libopenmpt-dev libsdl2-dev libxmp-dev
  console-data ansilove libvterm-dev tmux clang llvm clang-format clang-tidy
  libtelnet-dev python3-pyte
  xvfb xdotool x11-apps imagemagick xterm fonts-dejavu-core putty
  libncurses-dev tecnoballz-data
  emscripten node-acorn chromium-headless-shell
)
if [ "${1:-}" = terminals ]; then
  # sakura stands for every VTE terminal; foot runs in cage, a Wayland compositor in an X window.
  packages+=(rxvt-unicode mlterm zutty kitty alacritty foot cage xwayland sakura)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The web page's npm parts need npm; a node that comes with its own counts.
command -v npm >/dev/null || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

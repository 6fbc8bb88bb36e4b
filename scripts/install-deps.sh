#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs every Debian package the build, the tests and the programs need, when one is missing.
#   install-deps.sh            what make, make test and make run need
#   install-deps.sh build      only what make, make run, make install and make deb need (every supported
#                              host has these, Ubuntu included)
#   install-deps.sh terminals  also the terminal emulators of make terminals
#   install-deps.sh dist       the build's, and the cross compiler, debootstrap and qemu of make dist and
#                              make portability
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev
  libopenmpt-dev libsdl2-dev libxmp-dev libtomlplusplus-dev
  console-data libvterm-dev clang llvm
  libtelnet-dev libncurses-dev
  libmicrohttpd-dev libsqlite3-dev libsodium-dev libcurl4-gnutls-dev nlohmann-json3-dev
  python3-fonttools python3-brotli
)
if [ "${1:-}" != build ] && [ "${1:-}" != dist ]; then
  packages+=(
    ansilove tmux clang-format clang-tidy python3-pyte groff-base systemd tzdata
    xvfb xdotool x11-apps imagemagick xterm telnet fonts-dejavu-core putty
    tecnoballz-data
    emscripten node-acorn chromium-headless-shell
    nginx-light wrk openssl
  )
fi
if [ "${1:-}" = dist ]; then
  # make portability also drives the door with the tests' telnet client.
  packages+=(debootstrap qemu-user-static g++-aarch64-linux-gnu xz-utils python3-pyte)
fi
if [ "${1:-}" = terminals ]; then
  # sakura stands for every VTE terminal; foot runs in cage, a Wayland compositor in an X window.
  packages+=(rxvt-unicode mlterm zutty kitty alacritty foot cage xwayland sakura)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The web page's npm parts need npm; a node that comes with its own counts.
case "${1:-}" in build | dist) ;; *) command -v npm >/dev/null || missing+=(npm) ;; esac
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

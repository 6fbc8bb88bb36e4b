#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# sysroot.sh ARCH DIR: the oldest C library the release archives run on (Debian 11, glibc 2.31) with the
# headers and libraries the programs link, unpacked into DIR for the compilers' --sysroot. Nothing in
# it is run (so no second stage and no root rights needed beyond debootstrap's own).
set -euo pipefail
arch=$1 dir=$2
suite=bullseye
# The machine's own Debian mirror.
mirror=$(sed -n 's/^URIs: *\(http[^ ]*\/debian\)$/\1/p; s/^deb \(http[^ ]*\/debian\) .*/\1/p' \
           /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null | head -1 || true)
mirror=${mirror:-http://deb.debian.org/debian}
# vaskinbox's: libmicrohttpd, SQLite and libsodium are linked in; libcurl's headers only (the webhook
# loads the host's libcurl when it is asked for).
packages=libc6-dev,linux-libc-dev,libsdl2-dev,libopenmpt-dev,libpng-dev,zlib1g-dev,libtelnet-dev
packages+=,libmicrohttpd-dev,libsqlite3-dev,libsodium-dev,libcurl4-gnutls-dev,nlohmann-json3-dev
# A sysroot made for another list is made again.
if [ "$(cat "$dir/.complete" 2>/dev/null)" = "$packages" ]; then exit 0; fi
rm -rf "$dir"
mkdir -p "$dir"
echo "sysroot: Debian $suite $arch into $dir"
debootstrap --variant=minbase --foreign --arch="$arch" --include="$packages" "$suite" "$dir" "$mirror" \
  >"$dir.log" 2>&1 || { echo "sysroot: debootstrap failed, see $dir.log" >&2; exit 1; }
for deb in "$dir"/var/cache/apt/archives/*.deb; do
  dpkg-deb -x "$deb" "$dir"
done
# Absolute links (libm.so -> /lib/...) must point into the sysroot, not at the build machine's files.
find "$dir" -type l -lname '/*' | while read -r link; do
  target=$(readlink "$link")
  ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$dir$target")" "$link"
done
# libtelnet, libpng and zlib go into the programs (libtelnet is rarely installed; a t64 rename or a
# missing libpng should not stop the door): without their link-time names the linker takes the
# static archives. SDL2 and libopenmpt stay shared: they follow the host's sound and display.
triplet=$(ls "$dir/usr/lib" | grep -m1 -- '-linux-gnu')
rm -f "$dir/usr/lib/$triplet/"{libtelnet.so,libpng16.so,libpng.so,libz.so}
rm -f "$dir/usr/lib/$triplet/"{libmicrohttpd.so,libsqlite3.so,libsodium.so}
echo "$packages" >"$dir/.complete"

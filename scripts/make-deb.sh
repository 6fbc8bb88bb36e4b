#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make deb: make-deb.sh BUILD. Installs the build under /usr into a staging folder and wraps it with
# dpkg-deb into BUILD/vaskapp_VERSION_ARCH.deb, for this machine's architecture. No network.
set -euo pipefail
build=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
version=$(sed -n 's/^project(vaskapp VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
stage=$(mktemp -d "$build/deb-XXXXXX")
trap 'rm -rf "$stage"' EXIT
# dpkg-deb wants the folders of the package 0755 whatever the user's umask.
umask 022

./scripts/install.sh "$build" /usr "$stage" >/dev/null
gzip -9n "$stage/usr/share/man/man1/"*.1
# Debian's places: the licence as copyright, the units where the package manager looks.
doc="$stage/usr/share/doc/vaskapp"
{
  echo "vaskapp $version"
  echo "License: GPL-2.0-or-later"
  echo
  cat THIRD-PARTY.md
  echo
  echo "On Debian systems the complete text of the GNU General Public License version 2 is in"
  echo "/usr/share/common-licenses/GPL-2."
} >"$doc/copyright"
rm -f "$doc/LICENSE"

# Depends: dpkg-shlibdeps for the programs it can read; the launcher in front of vaskapp has no
# section headers, so its libraries are looked up in the shlibs file of the package holding each.
entries=()
shlibdeps_dir=$(mktemp -d "$build/shlibdeps-XXXXXX")
mkdir "$shlibdeps_dir/debian"
printf 'Source: vaskapp\n\nPackage: vaskapp\nArchitecture: any\n' >"$shlibdeps_dir/debian/control"
readable=()
for f in "$stage"/usr/bin/*; do [ "$(basename "$f")" = vaskapp ] || readable+=("$f"); done
line=$(cd "$shlibdeps_dir" && dpkg-shlibdeps -O "${readable[@]}" 2>/dev/null)
rm -rf "$shlibdeps_dir"
IFS=, read -ra found <<<"${line#shlibs:Depends=}"
entries+=("${found[@]}")
for soname in $(readelf -d "$stage/usr/bin/vaskapp" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(ldd "$stage/usr/bin/vaskapp" | awk -v s="$soname" '$1 == s && $2 == "=>" { print $3 }')
  package=$({ dpkg -S "$path" || dpkg -S "$(realpath "$path")"; } 2>/dev/null | head -1 | cut -d: -f1 || true)
  [ -n "$package" ] || { echo "make deb: no installed package holds $soname" >&2; exit 1; }
  name=${soname%%.so*} ver=${soname##*.so.}
  dep=$(cat /var/lib/dpkg/info/"$package".shlibs /var/lib/dpkg/info/"$package":*.shlibs 2>/dev/null |
        awk -v n="$name" -v v="$ver" '$1 == n && $2 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' ||
        true)
  entries+=("${dep:-$package}")
done
# One entry per package, the highest least asked for.
declare -A wanted=()
for entry in "${entries[@]}"; do
  entry=$(echo "$entry" | sed 's/^ *//; s/ *$//')
  [ -n "$entry" ] || continue
  package=${entry%% *}
  least=$(echo "$entry" | sed -n 's/.*(>= \(.*\))/\1/p')
  old=${wanted[$package]-}
  if [ -z "${old}" ] || { [ -n "$least" ] && dpkg --compare-versions "$least" gt "$old"; }; then
    wanted[$package]=${least:-${old:- }}
  fi
done
depends_line=$(for package in "${!wanted[@]}"; do
  least=${wanted[$package]// /}
  if [ -n "$least" ]; then echo "$package (>= $least)"; else echo "$package"; fi
done | sort | paste -sd, | sed 's/,/, /g')

# The launcher and the window load these when the system has them: music and the window.
recommends_line=$(for package in libopenmpt0 libsdl2-2.0-0; do
  [ -n "${wanted[$package]+set}" ] || echo "$package"
done | paste -sd, | sed 's/,/, /g')
# vaskinbox loads libcurl for --notify-url only.
if [ -x "$stage/usr/bin/vaskinbox" ]; then
  recommends_line="${recommends_line:+$recommends_line, }libcurl3-gnutls | libcurl4"
fi

mkdir -p "$stage/DEBIAN"
size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<CONTROL
Package: vaskapp
Version: $version
Architecture: $arch
Maintainer: vask <marrowby@vask.example>
Installed-Size: $size
Depends: $depends_line
Recommends: $recommends_line
Section: misc
Priority: optional
Description: the vask group's application generator, locally and as a BBS door
 A text-mode application generator: full-screen CP437 pages, music, an interview and
 a CP437 application file at the end. Runs in a terminal, a window or headless, and as a
 BBS door (DOOR32.SYS, DOOR.SYS, telnet); the units vaskapp.socket and vaskapp@.service
 serve it as a telnet door of its own on port 2323.
CONTROL
# The units are enabled by the sysop, never by the package; reload so systemctl sees them.
cat >"$stage/DEBIAN/postinst" <<'POSTINST'
#!/bin/sh
set -e
if [ -d /run/systemd/system ]; then systemctl daemon-reload >/dev/null || true; fi
exit 0
POSTINST
cat >"$stage/DEBIAN/postrm" <<'POSTRM'
#!/bin/sh
set -e
if [ -d /run/systemd/system ]; then systemctl daemon-reload >/dev/null || true; fi
exit 0
POSTRM
cat >"$stage/DEBIAN/prerm" <<'PRERM'
#!/bin/sh
set -e
if [ -d /run/systemd/system ] && [ "$1" = remove ]; then
  systemctl --no-reload disable --now vaskapp.socket >/dev/null 2>&1 || true
fi
exit 0
PRERM
chmod 0755 "$stage/DEBIAN/postinst" "$stage/DEBIAN/postrm" "$stage/DEBIAN/prerm"
(cd "$stage" && find usr -type f -exec md5sum {} +) >"$stage/DEBIAN/md5sums"

out="${VASK_DEB_DIR:-$build}/vaskapp_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Z"${VASK_DEB_COMPRESSION:-xz}" --build "$stage" "$out" >/dev/null
echo "$out"

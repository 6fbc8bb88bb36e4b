#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make install: install.sh BUILD PREFIX [DESTDIR]. The staging folder must exist and be writable: a
# typo in DESTDIR should not quietly create a tree somewhere else.
set -euo pipefail
build=$1 prefix=$2 destdir=${3:-}
case "$prefix" in
  /*) ;;
  *) echo "make install: PREFIX $prefix is not an absolute path" >&2; exit 1 ;;
esac
if [ -n "$destdir" ]; then
  if [ ! -d "$destdir" ]; then
    echo "make install: DESTDIR $destdir does not exist (or is not a folder)" >&2
    exit 1
  fi
  probe=$(mktemp -p "$destdir" .vaskapp-install-XXXXXX 2>/dev/null) || {
    echo "make install: DESTDIR $destdir is not writable" >&2
    exit 1
  }
  rm -f "$probe"
  destdir=$(realpath "$destdir")
fi
targets=(vaskapp appgen)
ninja -C "$build" -t targets all 2>/dev/null | grep -q '^vaskkit:' && targets+=(vaskkit)
ninja -C "$build" -t targets all 2>/dev/null | grep -q '^vaskinbox:' && targets+=(vaskinbox)
cmake --build "$build" --target "${targets[@]}"
DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix" --strip

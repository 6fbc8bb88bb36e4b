#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the web page into <build dir>/web with emscripten: the npm parts from web/package-lock.json
# (npm's cache keeps later runs offline), the native artc and fontgen from <build dir>/tools.
#   scripts/build-web.sh <build dir> <source dir>
set -euo pipefail
build=$(realpath "$1")
source=$(realpath "$2")
npm_dir=$build/npm
mkdir -p "$npm_dir"
if ! cmp -s "$source/web/package-lock.json" "$npm_dir/package-lock.json" ||
   [ ! -d "$npm_dir/node_modules/chiptune3" ]; then
  cp "$source/web/package.json" "$source/web/package-lock.json" "$npm_dir/"
  (cd "$npm_dir" && { npm ci --prefer-offline --no-audit --no-fund --loglevel=error ||
                      npm ci --no-audit --no-fund --loglevel=error; })
fi
if [ ! -f "$build/web-obj/build.ninja" ]; then
  emcmake cmake -S "$source/web" -B "$build/web-obj" -G Ninja -DVASK_NATIVE_TOOLS="$build/tools" \
    -DVASK_WEB_OUTPUT="$build/web" -DVASK_NPM_MODULES="$npm_dir/node_modules" >/dev/null
fi
cmake --build "$build/web-obj"
# The group's settings, empty until the group fills them in (a group's own file is never replaced).
if [ ! -f "$build/web/config.json" ]; then
  printf '{ "submissionUrl": "", "contact": "", "sourceUrl": "" }\n' >"$build/web/config.json"
fi
# The program's own kit as data too, so the page never asks for a file that is not there.
if [ -x "$build/vaskkit" ]; then
  "$build/vaskkit" compile "$source/kits/vask" --out "$build/web/kit.bin"
fi
# The source beside the page, for the page's "source" link.
if git -C "$source" rev-parse HEAD >/dev/null 2>&1; then
  git -C "$source" archive --format=tar.gz -o "$build/web/source.tar.gz" HEAD
fi

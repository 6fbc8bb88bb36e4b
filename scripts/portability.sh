#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make portability: portability.sh DIST_DIR [ROOT ...]. The expected pages of the door step come from
# the tests' door_page_dump, built in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target door_page_dump >/dev/null
exec /usr/bin/python3 scripts/portability.py "$1" build "${@:2}"

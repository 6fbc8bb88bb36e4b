#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The web page's figures: transfer size, navigation to the first frame, CPU per frame, audio underruns
# during the intro. Builds the page first; skipped without emscripten or the browser.
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v emcmake >/dev/null || [ ! -x /usr/bin/chromium-headless-shell ]; then
  echo "skipped: emscripten or chromium-headless-shell missing"
  exit 0
fi
cmake --build "$build" --target artc fontgen vaskkit >/dev/null
"$here/../../scripts/build-web.sh" "$build" "$here/../.." >/dev/null
# VASK_BENCH_BASELINE=<build dir with web/> puts another build's page beside this one in the idle figures.
node "$here/page_bench.mjs" "$build"

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The inbox's figures: applications stored per second (durable commits) from 50 clients, and the page's
# static files from vaskinbox beside Debian's nginx serving the same folder (wrk).
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target vaskinbox >/dev/null
/usr/bin/python3 "$here/inbox_bench.py" "$build"

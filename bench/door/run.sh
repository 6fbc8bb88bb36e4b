#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Prints the door's figures over slow links (link_bench.py <vaskapp>) and under hostile callers
# (hostile_bench.py <appgen>); python3 with Debian's pyte.
set -euo pipefail
build=$(realpath "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
cmake --build "$build" --target vaskapp >/dev/null
/usr/bin/python3 "$here/link_bench.py" "$build/vaskapp"
/usr/bin/python3 "$here/hostile_bench.py" "$build/appgen"

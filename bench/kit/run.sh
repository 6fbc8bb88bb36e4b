#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# vaskkit's figures: how long a kit takes to build into the package and the page (the goal: under
# 2 s on the two-core machine), and the packages' sizes beside the default build's.
set -euo pipefail
build=$(realpath "${1:-build}")
root=$(cd "$(dirname "$0")/../.." && pwd)
cmake --build "$build" >/dev/null  # the programs, vaskkit and the released parts beside them
work=$(mktemp -d "${TMPDIR:-/tmp}/vask-kit-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for kit in vask example; do
  times=()
  for i in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$build/vaskkit" build "$root/kits/$kit" --out "$work/$kit" --parts "$build" >/dev/null 2>&1
    times+=($(( ($(date +%s%N) - start) / 1000000 )))
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
  package=$(find "$work/$kit" -maxdepth 1 -type f | head -n 1)
  printf 'kit %-8s build %5d ms (median of 5)   package %8d bytes\n' "$kit" "$median" "$(stat -c %s "$package")"
done
printf 'default build (vaskapp)                 package %8d bytes\n' "$(stat -c %s "$build/vaskapp")"

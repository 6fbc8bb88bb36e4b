#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs clang-tidy (.clang-tidy: bugprone and performance checks) over the project's own program code,
# using the compile commands of a build tree. Fails on any finding.
set -euo pipefail
build=${1:?usage: tidy.sh BUILD_DIR [SOURCE_DIR]}
source=${2:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$source"
mapfile -t files < <(find formats platform appgen launcher tools door inbox -name '*.cpp' | sort)
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
# clang knows not every GCC option the build uses (the launcher's size flags): a copy of the commands
# without them.
mkdir -p "$build/tidy"
sed -e 's/ -fno-tree-loop-distribute-patterns//g' "$build/compile_commands.json" > "$build/tidy/compile_commands.json"
run-clang-tidy -quiet -p "$build/tidy" -j "$jobs" "${files[@]/#/$source/}" > "$build/tidy.log" 2>&1 || true
if grep -E 'error:|warning:' "$build/tidy.log" | grep -v 'warnings generated' | sort -u; then
  echo "clang-tidy found the problems above (full log: $build/tidy.log)"
  exit 1
fi

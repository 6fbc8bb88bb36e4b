#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# --version prints the name, the project's version number and the licence, and exits 0.
set -euo pipefail
version=$1
shift
for program in "$@"; do
  name=$(basename "$program")
  out=$("$program" --version </dev/null)
  first=$(head -n 1 <<<"$out")
  case "$first" in
    "$name $version"*) ;;
    *) echo "$name --version began with '$first', not '$name $version'"; exit 1 ;;
  esac
  grep -q "GPL-2.0-or-later" <<<"$out" || { echo "$name --version names no licence"; exit 1; }
done

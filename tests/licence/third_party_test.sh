#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every shared library a program of the build links (its ELF NEEDED entries) is named in THIRD-PARTY.md.
set -euo pipefail
source_dir=$1
build_dir=$2
notices="$source_dir/THIRD-PARTY.md"
checked=0
missing=0
while IFS= read -r -d '' program; do
  head -c 4 "$program" | grep -q $'\x7fELF' || continue
  checked=$((checked + 1))
  for soname in $(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
    if ! grep -qF "\`$soname\`" "$notices"; then
      echo "${program#"$build_dir"/} links $soname, which THIRD-PARTY.md does not list"
      missing=$((missing + 1))
    fi
  done
done < <(find "$build_dir" -type f -perm -u+x ! -path '*/CMakeFiles/*' ! -name '*.so*' -print0)
if [ "$checked" -lt 3 ]; then
  echo "found only $checked programs under $build_dir"
  exit 1
fi
echo "$checked programs checked"
[ "$missing" -eq 0 ]

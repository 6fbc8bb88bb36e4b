#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The release archives' programs (make dist, in build/dist): sizes, and the time from start to the end
# of `--version` (the loader, the libraries, the program's own start), median of 21 runs. The aarch64
# programs start under qemu-user here, so their times say little about an ARM machine's.
set -euo pipefail
dist=${VASK_DIST_DIR:-build/dist}
shopt -s nullglob
archives=("$dist"/vaskapp-*-linux-*.tar.gz)
if [ ${#archives[@]} -eq 0 ]; then
  echo "no release archives in $dist (make dist first)"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median_ms() {  # median_ms PROGRAM... : start-to-end time of PROGRAM --version
  local times=()
  for _ in $(seq 21); do
    local start end
    start=$(date +%s%N)
    "$@" --version >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 11p | awk '{ printf "%.2f ms", $1 / 1000 }'
}
printf '| archive | archive bytes | program | bytes | start to --version done |\n|---|---|---|---|---|\n'
for archive in "${archives[@]}"; do
  name=$(basename "$archive" .tar.gz)
  tar -xzf "$archive" -C "$work"
  runner=()
  case $name in
    *-aarch64)
      [ -d "$dist/sysroot-arm64" ] && command -v qemu-aarch64-static >/dev/null || continue
      runner=(qemu-aarch64-static -L "$dist/sysroot-arm64") ;;
  esac
  for program in "$work/$name"/bin/*; do
    printf '| %s | %s | %s | %s | %s%s |\n' "$name" "$(stat -c %s "$archive")" "$(basename "$program")" \
      "$(stat -c %s "$program")" "$(median_ms "${runner[@]}" "$program")" "${runner:+ (qemu)}"
  done
done

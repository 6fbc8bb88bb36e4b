#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make dist: dist.sh [OUT] writes OUT/vaskapp-VERSION-linux-x86_64.tar.gz and -linux-aarch64.tar.gz
# (OUT defaults to build/dist). Each is built by this machine's GCC 12 (the cross compiler for
# aarch64) against Debian 11's C library, so the programs run on glibc 2.31 and newer; the C++
# library, libtelnet, libpng and zlib are linked in (and into vaskinbox libmicrohttpd, SQLite and
# libsodium, with the host's GnuTLS), SDL2, libopenmpt and libcurl are loaded from the host when it
# has them. Each archive carries vaskkit with what it packs a group's kit with (lib/vaskapp, the
# page in share/vaskapp/web), the kits and kit.md.
# VASK_DIST_ARCHS="x86_64" builds one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=$(realpath -m "${1:-build/dist}")
mkdir -p "$out"
version=$(sed -n 's/^project(vaskapp VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
jobs=${JOBS:-$(nproc)}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
oldest_glibc=2.31

for arch in ${VASK_DIST_ARCHS:-x86_64 aarch64}; do
  case $arch in
    x86_64) debarch=amd64 tools="" ;;
    aarch64) debarch=arm64 tools=aarch64-linux-gnu- ;;
    *) echo "make dist: no release archive for $arch" >&2; exit 1 ;;
  esac
  sysroot=$out/sysroot-$debarch
  packaging/dist/sysroot.sh "$debarch" "$sysroot"
  tree=$out/$arch
  # Configured again when the sysroot was made again since (a longer package list): what configure
  # found missing before (the inbox's libraries) may be there now.
  if [ ! -f "$tree/build.ninja" ] || [ "$sysroot/.complete" -nt "$tree/CMakeCache.txt" ]; then
    # -O2 rather than Release's -O3: the packaged program must stay a BBS download (under 600 KB).
    cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" \
      -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_TOOLCHAIN_FILE="$root/packaging/dist/toolchain.cmake" -DVASK_DIST_ARCH="$arch" \
      -DVASK_SYSROOT="$sysroot" -DVASK_TESTS=OFF -DVASK_PACK_RELATIVE_RELOCS=OFF >/dev/null
  fi
  targets=(vaskapp appgen)
  ninja -C "$tree" -t targets all 2>/dev/null | grep -q '^vaskkit:' && targets+=(vaskkit)
  ninja -C "$tree" -t targets all 2>/dev/null | grep -q '^vaskinbox:' && targets+=(vaskinbox)
  nice cmake --build "$tree" -j "$jobs" --target "${targets[@]}"

  name=vaskapp-$version-linux-$arch
  stage=$(mktemp -d "$out/stage-XXXXXX")
  trap 'rm -rf "$stage"' EXIT
  DESTDIR=$stage cmake --install "$tree" --prefix /opt/vaskapp --strip >/dev/null
  mv "$stage/opt/vaskapp" "$stage/$name"
  rmdir "$stage/opt"
  # The static web page, when it was built (make web).
  if [ -f build/web/index.html ] && [ ! -d "$stage/$name/share/vaskapp/web" ]; then
    mkdir -p "$stage/$name/share/vaskapp"
    cp -r build/web "$stage/$name/share/vaskapp/web"
  fi
  # A group starts in the unpacked folder: bin/vaskkit build kits/example --out OUT, with kit.md at hand.
  ln -s share/vaskapp/kits "$stage/$name/kits"
  ln -s share/doc/vaskapp/docs/kit.md "$stage/$name/kit.md"

  # Nothing may need a newer C library than the oldest supported, nor the host's C++ library.
  for program in "$stage/$name"/bin/* "$stage/$name"/lib/vaskapp/*; do
    if [ "$(basename "$program")" = vaskapp ] || [ "$(basename "$program")" = launcher ]; then
      # The launcher in front has no section headers for objdump; its version needs are plain strings.
      needs=$(head -c 16884 "$program" | strings -a | grep -E '^(GLIBC|GLIBCXX|CXXABI)_[0-9.]+$' || true)
    else
      needs=$("${tools}objdump" -T "$program" | grep -oE '(GLIBC|GLIBCXX|CXXABI)_[0-9.]+' || true)
    fi
    newest=$(echo "$needs" | grep '^GLIBC_' | sort -uV | tail -1)
    if [ -z "$newest" ] || [ "$(printf '%s\n%s\n' "GLIBC_$oldest_glibc" "$newest" | sort -V | tail -1)" != "GLIBC_$oldest_glibc" ]; then
      echo "make dist: $(basename "$program") ($arch) needs ${newest:-no glibc version at all?}, above glibc $oldest_glibc" >&2
      exit 1
    fi
    if echo "$needs" | grep -qE '^(GLIBCXX|CXXABI)_'; then
      echo "make dist: $(basename "$program") ($arch) needs the host's C++ library" >&2
      exit 1
    fi
  done

  tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$(git log -1 --format=%ct 2>/dev/null || date +%s)" \
    -C "$stage" -czf "$out/$name.tar.gz" "$name"
  rm -rf "$stage"
  trap - EXIT
  echo "$out/$name.tar.gz"
done

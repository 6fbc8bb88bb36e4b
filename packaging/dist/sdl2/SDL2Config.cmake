# SPDX-License-Identifier: GPL-2.0-or-later
# SDL2::SDL2 from pkg-config, which knows the sysroot; the sysroot's own SDL2 CMake file names the
# build machine's library folder.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VASK_DIST_SDL2 REQUIRED IMPORTED_TARGET sdl2)
if(NOT TARGET SDL2::SDL2)
  add_library(SDL2::SDL2 INTERFACE IMPORTED)
  target_link_libraries(SDL2::SDL2 INTERFACE PkgConfig::VASK_DIST_SDL2)
endif()

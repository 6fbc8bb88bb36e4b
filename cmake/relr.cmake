# SPDX-License-Identifier: GPL-2.0-or-later
# Packed relative relocations (DT_RELR) save the launcher room, but only a C library of 2.36 or newer
# can start such a program: a linker that knows -z pack-relative-relocs on an older C library (Ubuntu
# 22.04) would build a launcher that stops at once. AUTO uses them only where a program built with them
# runs (cross builds: where the target's C library says 2.36 or newer); release archives for older
# hosts configure OFF.
set(VASK_PACK_RELATIVE_RELOCS AUTO CACHE STRING "Pack the launcher's relative relocations: AUTO, ON or OFF")
set_property(CACHE VASK_PACK_RELATIVE_RELOCS PROPERTY STRINGS AUTO ON OFF)

if(VASK_PACK_RELATIVE_RELOCS STREQUAL "AUTO")
  if(NOT DEFINED VASK_RELR_WORKS)
    include(CheckCSourceRuns)
    include(CheckCSourceCompiles)
    set(CMAKE_REQUIRED_LINK_OPTIONS -Wl,-z,pack-relative-relocs)
    set(CMAKE_REQUIRED_QUIET ON)
    # A table of pointers gives the program relative relocations to pack, so the loader must apply them.
    set(relr_probe "
#include <features.h>
#if !defined(__GLIBC__) || !__GLIBC_PREREQ(2, 36)
#error the C library cannot apply packed relocations
#endif
static const char *const names[] = {\"a\", \"bb\", \"ccc\", \"dddd\"};
int main(void) {
  int n = 0;
  for (int i = 0; i < 4; ++i)
    for (const char *p = names[i]; *p; ++p) ++n;
  return n == 10 ? 0 : 1;
}")
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
      check_c_source_compiles("${relr_probe}" VASK_RELR_WORKS)
    else()
      check_c_source_runs("${relr_probe}" VASK_RELR_WORKS)
    endif()
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
  endif()
  set(VASK_USE_RELR ${VASK_RELR_WORKS})
elseif(VASK_PACK_RELATIVE_RELOCS)
  set(VASK_USE_RELR ON)
else()
  set(VASK_USE_RELR OFF)
endif()
if(VASK_USE_RELR)
  message(STATUS "Launcher: packed relative relocations")
else()
  message(STATUS "Launcher: plain relative relocations")
endif()

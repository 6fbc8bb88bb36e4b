# SPDX-License-Identifier: GPL-2.0-or-later
# SDL2 and libopenmpt are loaded at run time (dlopen) by the launcher and the window, so a package
# starts where neither is installed: the programs take only their headers, never a link to them.
#   vask_sdl2_headers, vask_openmpt_headers
include_guard(GLOBAL)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
pkg_check_modules(OPENMPT REQUIRED IMPORTED_TARGET GLOBAL libopenmpt)
foreach(library SDL2 OPENMPT)
  string(TOLOWER ${library} name)
  add_library(vask_${name}_headers INTERFACE)
  # The compiler's own folder stays out: named again it would come before the C++ library's headers,
  # whose #include_next then misses the C library's (with a sysroot).
  set(folders ${${library}_INCLUDE_DIRS})
  list(FILTER folders EXCLUDE REGEX "/usr/include/?$")
  target_include_directories(vask_${name}_headers SYSTEM INTERFACE ${folders})
  target_compile_options(vask_${name}_headers INTERFACE ${${library}_CFLAGS_OTHER})
  target_link_libraries(vask_${name}_headers INTERFACE ${CMAKE_DL_LIBS})
endforeach()

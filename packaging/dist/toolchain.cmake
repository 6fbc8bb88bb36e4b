# SPDX-License-Identifier: GPL-2.0-or-later
# The release archives' programs: built by this machine's GCC against the oldest C library they run on
# (VASK_SYSROOT, made by sysroot.sh), for VASK_DIST_ARCH (x86_64 or aarch64).
#   cmake -DCMAKE_TOOLCHAIN_FILE=packaging/dist/toolchain.cmake -DVASK_DIST_ARCH=aarch64 \
#         -DVASK_SYSROOT=/abs/sysroot ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${VASK_DIST_ARCH})
set(CMAKE_SYSROOT ${VASK_SYSROOT})
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VASK_DIST_ARCH VASK_SYSROOT)

execute_process(COMMAND uname -m OUTPUT_VARIABLE host_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
if(VASK_DIST_ARCH STREQUAL host_arch)
  set(prefix "")
  # An emulator that runs them as they are: CMake runs build-time programs only with one named.
  set(CMAKE_CROSSCOMPILING_EMULATOR env)
else()
  set(prefix "${VASK_DIST_ARCH}-linux-gnu-")
  # Build-time programs (art compiler, font reader, packer) run under qemu with the sysroot's libraries.
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${VASK_DIST_ARCH}-static -L ${VASK_SYSROOT})
endif()
set(CMAKE_C_COMPILER ${prefix}gcc-12)
set(CMAKE_CXX_COMPILER ${prefix}g++-12)

# The C library comes from the sysroot; the C++ headers and library are this GCC's own, linked in
# statically (the older hosts' libstdc++ lacks what GCC 12 needs). libgcc_s stays shared: every
# system has it, and the sysroot's (GCC 10) has only the symbol versions old hosts know.
execute_process(COMMAND ${prefix}g++-12 -dumpversion OUTPUT_VARIABLE gcc_major OUTPUT_STRIP_TRAILING_WHITESPACE)
if(prefix)
  set(cxx_root /usr/${VASK_DIST_ARCH}-linux-gnu/include/c++/${gcc_major})
  set(cxx_arch ${cxx_root}/${VASK_DIST_ARCH}-linux-gnu)
else()
  set(cxx_root /usr/include/c++/${gcc_major})
  set(cxx_arch /usr/include/${VASK_DIST_ARCH}-linux-gnu/c++/${gcc_major})
endif()
# The sysroot's C headers before the cross compiler's own (which are this machine's glibc).
set(c_dirs "-isystem ${VASK_SYSROOT}/usr/include/${VASK_DIST_ARCH}-linux-gnu -isystem ${VASK_SYSROOT}/usr/include")
set(CMAKE_C_FLAGS_INIT "${c_dirs}")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${cxx_root} -isystem ${cxx_arch} -isystem ${cxx_root}/backward ${c_dirs}")
# The start files, the C library and what the linked libraries need come from the sysroot, never
# from this machine (GCC's own library folder would otherwise find its glibc first).
set(lib_dirs "${VASK_SYSROOT}/usr/lib/${VASK_DIST_ARCH}-linux-gnu" "${VASK_SYSROOT}/lib/${VASK_DIST_ARCH}-linux-gnu")
list(GET lib_dirs 0 usr_lib)
list(GET lib_dirs 1 lib)
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-static-libstdc++ -pthread -B${usr_lib}/ -L${usr_lib} -L${lib} -Wl,-rpath-link,${usr_lib}:${lib}")
# What the static C++ library expects of a newer glibc, in every program.
set(compat ${CMAKE_BINARY_DIR}/vask_glibc_compat.o)
if(NOT EXISTS ${compat})
  execute_process(COMMAND ${prefix}gcc-12 --sysroot=${VASK_SYSROOT} -O2 -fPIC -c
                          ${CMAKE_CURRENT_LIST_DIR}/glibc_compat.c -o ${compat} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot compile ${CMAKE_CURRENT_LIST_DIR}/glibc_compat.c")
  endif()
endif()
# zlib last: the static libtelnet and libpng both need it.
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "${compat} -l:libz.a")

set(CMAKE_FIND_ROOT_PATH ${VASK_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${VASK_SYSROOT})
set(ENV{PKG_CONFIG_LIBDIR} "${VASK_SYSROOT}/usr/lib/${VASK_DIST_ARCH}-linux-gnu/pkgconfig:${VASK_SYSROOT}/usr/share/pkgconfig")
set(SDL2_DIR ${CMAKE_CURRENT_LIST_DIR}/sdl2)

# SPDX-License-Identifier: GPL-2.0-or-later
# The program's own kit: kits/vask compiled by vaskkit into a C++ source at build time (the pictures,
# the questions, the boards and the credits). The native build makes vaskkit; the web build takes
# the native one (VASK_NATIVE_TOOLS/../vaskkit).
get_filename_component(VASK_DEFAULT_KIT ${CMAKE_CURRENT_LIST_DIR}/../../kits/vask ABSOLUTE)
file(GLOB VASK_DEFAULT_KIT_FILES CONFIGURE_DEPENDS ${VASK_DEFAULT_KIT}/*)
# By its target name, so that a cross build runs it through its emulator.
if(TARGET vaskkit)
  set(vaskkit_program vaskkit)
else()
  set(vaskkit_program ${VASK_NATIVE_TOOLS}/../vaskkit)
endif()
set(VASK_IMAGES_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/default_kit.cpp)
add_custom_command(
  OUTPUT ${VASK_IMAGES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${vaskkit_program} compile ${VASK_DEFAULT_KIT} --cpp --out ${VASK_IMAGES_CPP}
  DEPENDS ${vaskkit_program} ${VASK_DEFAULT_KIT_FILES} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Compiling the default kit"
  VERBATIM)
set(VASK_IMAGE_SOURCES ${VASK_IMAGES_CPP})

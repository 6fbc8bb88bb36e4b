# SPDX-License-Identifier: GPL-2.0-or-later
find_package(PNG REQUIRED)

vask_test(art_compiler_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/ansi_art_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/artc_test.cpp
  LIBS vask_artc)
add_dependencies(art_compiler_tests artc)
target_compile_definitions(art_compiler_tests PRIVATE VASK_ARTC="$<TARGET_FILE:artc>")

vask_test(art_image_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/page_images_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shell_images_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/art_sources_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ansilove_test.cpp
  LIBS vask_artc PNG::PNG)

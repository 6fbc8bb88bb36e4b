# SPDX-License-Identifier: GPL-2.0-or-later
# The art compiler: turns the ANSI art sources of the screen images into a C++ source at build time.
add_library(vask_artc STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ansi_art.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sauce.cpp)
target_include_directories(vask_artc PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vask_artc PUBLIC vask_formats)

add_executable(artc ${CMAKE_CURRENT_LIST_DIR}/artc.cpp)
target_link_libraries(artc PRIVATE vask_artc)
set_target_properties(artc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

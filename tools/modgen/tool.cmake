# SPDX-License-Identifier: GPL-2.0-or-later
# The module generator: composes the launcher's default music (launcher/music/vask.mod, committed).
add_library(vask_modgen STATIC
  ${CMAKE_CURRENT_LIST_DIR}/mod_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/song.cpp)
target_include_directories(vask_modgen PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(modgen ${CMAKE_CURRENT_LIST_DIR}/modgen.cpp)
target_link_libraries(modgen PRIVATE vask_modgen vask_artc)
set_target_properties(modgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

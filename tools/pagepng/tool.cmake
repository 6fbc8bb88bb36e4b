# SPDX-License-Identifier: GPL-2.0-or-later
# pagepng: a text page of character and attribute bytes drawn by the VGA renderer (the door's picture).
add_executable(pagepng ${CMAKE_CURRENT_LIST_DIR}/pagepng.cpp)
target_link_libraries(pagepng PRIVATE vask_render)
set_target_properties(pagepng PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

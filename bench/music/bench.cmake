# SPDX-License-Identifier: GPL-2.0-or-later
# Music figures: the player's render (libopenmpt and the device character) against libxmp on the
# default music and two real modules, CPU per second of music and the envelopes' correlation.
add_executable(music_figures ${CMAKE_CURRENT_LIST_DIR}/music_figures.cpp)
target_link_libraries(music_figures PRIVATE vask_launcher_core vask_music_signal)
target_compile_definitions(music_figures PRIVATE VASK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(music_figures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/figures)

# SPDX-License-Identifier: GPL-2.0-or-later
# Music figures: the player's render (libopenmpt and the device character) against libxmp on the
# default music and two real modules, CPU per second of music of each stage and the envelopes'
# correlation. The character is built as the launcher builds it (small), not as the test copy is.
add_executable(music_figures ${CMAKE_CURRENT_LIST_DIR}/music_figures.cpp
  ${PROJECT_SOURCE_DIR}/launcher/device_sound.cpp ${PROJECT_SOURCE_DIR}/launcher/device_character.cpp
  ${PROJECT_SOURCE_DIR}/launcher/libraries.cpp)
set_source_files_properties(${PROJECT_SOURCE_DIR}/launcher/device_sound.cpp
  ${PROJECT_SOURCE_DIR}/launcher/device_character.cpp TARGET_DIRECTORY music_figures PROPERTIES COMPILE_OPTIONS -Os)
target_include_directories(music_figures PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(music_figures PRIVATE vask_music_signal ${CMAKE_DL_LIBS})
target_compile_definitions(music_figures PRIVATE VASK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(music_figures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/figures)

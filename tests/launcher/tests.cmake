# SPDX-License-Identifier: GPL-2.0-or-later
# The launcher's sources again, sanitized with the rest of the test build (the real launcher is
# always built small and plain).
pkg_check_modules(XMP REQUIRED IMPORTED_TARGET libxmp)

add_library(vask_launcher_core STATIC ${VASK_LAUNCHER_CORE_SOURCES})
target_include_directories(vask_launcher_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vask_launcher_core PUBLIC vask_formats vask_openmpt_headers vask_sdl2_headers)

# Envelopes of rendered music and libxmp's render, shared with the music figures of make bench.
add_library(vask_music_signal STATIC ${CMAKE_CURRENT_LIST_DIR}/music_signal.cpp)
target_include_directories(vask_music_signal PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vask_music_signal PUBLIC PkgConfig::OPENMPT PkgConfig::XMP)

add_library(vask_launcher_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/launcher_fixture.cpp)
target_include_directories(vask_launcher_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vask_launcher_test_support PUBLIC vask_launcher_core vask_modgen vask_music_signal
  GTest::gtest)

vask_test(launcher_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/package_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_sequence_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/music_player_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/device_sound_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/door_args_test.cpp
  LIBS vask_launcher_test_support)

vask_test(launcher_oracle_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/oracle_test.cpp
  LIBS vask_launcher_test_support)

vask_test(launcher_tool_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tools_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/terminal_test.cpp
  LIBS vask_launcher_test_support vask_packer vask_artc util)
add_dependencies(launcher_tool_tests packer modgen vaskapp)

vask_fuzz(launcher_package_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/package_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/launcher/package.cpp ${PROJECT_SOURCE_DIR}/launcher/console.cpp
  ${PROJECT_SOURCE_DIR}/launcher/signals.cpp ${PROJECT_SOURCE_DIR}/launcher/door_args.cpp
  LIBS vask_formats
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds)

add_test(NAME launcher_make_run
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_run_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})

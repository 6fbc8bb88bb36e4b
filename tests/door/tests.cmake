# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(door_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telnet_filter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cterm_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefill_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_file_test.cpp
  LIBS vask_door)

vask_fuzz(door32_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/drop_file_fuzz.cpp LIBS vask_door
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/door32)
vask_fuzz(doorsys_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/drop_file_fuzz.cpp LIBS vask_door
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/doorsys)
target_compile_definitions(doorsys_fuzz PRIVATE VASK_FUZZ_DOORSYS)
vask_fuzz(telnet_filter_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/telnet_filter_fuzz.cpp LIBS vask_door
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/telnet)

# The built programs with a door's command line.
vask_test(door_run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/door_run_test.cpp)
add_dependencies(door_run_tests appgen vaskapp)

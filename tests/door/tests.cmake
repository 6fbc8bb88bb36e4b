# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(door_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/drop_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/telnet_filter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cterm_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefill_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/output_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
  LIBS vask_door)

vask_fuzz(door32_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/drop_file_fuzz.cpp LIBS vask_door
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/door32)
vask_fuzz(doorsys_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/drop_file_fuzz.cpp LIBS vask_door
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/doorsys)
target_compile_definitions(doorsys_fuzz PRIVATE VASK_FUZZ_DOORSYS)
vask_fuzz(telnet_filter_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/telnet_filter_fuzz.cpp LIBS vask_door
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds/telnet)

# The door's display over a socket, and its session.
vask_test(door_display_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/door_display_test.cpp
  LIBS vask_door_display PkgConfig::VTERM)

# The built programs with a door's command line.
vask_test(door_run_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/door_run_test.cpp)
add_dependencies(door_run_tests appgen vaskapp)

# The tests' own telnet client (python3 with Debian's pyte) against the telnet filter.
add_executable(telnet_peer ${CMAKE_CURRENT_LIST_DIR}/telnet_peer.cpp)
target_link_libraries(telnet_peer PRIVATE vask_door)
set_target_properties(telnet_peer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_test(NAME telnet_client_tests
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/telnet_client_test.py $<TARGET_FILE:telnet_peer>)

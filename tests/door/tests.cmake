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
  ${CMAKE_CURRENT_LIST_DIR}/run_leftovers_test.cpp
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

# The pages, colours and font a door's client should show at each key wait, from a headless run.
add_executable(door_page_dump ${CMAKE_CURRENT_LIST_DIR}/page_dump.cpp)
target_include_directories(door_page_dump PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(door_page_dump PRIVATE vask_appgen)
set_target_properties(door_page_dump PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# The live session end to end through the tests' telnet client (python3 with Debian's pyte), in a few
# entries that run in parallel: name, then the test classes or methods it runs.
function(door_session_test name)
  add_test(NAME door_session_${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/door_session_test.py ${ARGN})
  set_tests_properties(door_session_${name} PROPERTIES LABELS "door;e2e" TIMEOUT 300
    ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
door_session_test(telnet WholeInterview.test_telnet_server)
door_session_test(door32 WholeInterview.test_door32_socket)
door_session_test(concurrent Concurrent)
door_session_test(ends SessionEnds)
door_session_test(clients Terminals)
door_session_test(hostile HostileCallers)
door_session_test(caps NodeCaps)

# The door in real clients under Xvfb, each window read back cell by cell at every key wait: SyncTERM
# built once per build tree from the oracle sources (skipped without them), in its default window (its
# modes stretched to 4:3, read as it blends them): 80x25, 80x24 (status line) and 80x28.
set(VASK_ORACLES_DIR "" CACHE PATH "folder with SyncTERM's sources and build-syncterm.sh (empty: looked for)")
if(NOT VASK_ORACLES_DIR)
  foreach(candidate ${PROJECT_SOURCE_DIR}/../shared/oracles ${PROJECT_SOURCE_DIR}/../../shared/oracles)
    if(NOT VASK_ORACLES_DIR AND EXISTS ${candidate}/build-syncterm.sh)
      get_filename_component(VASK_ORACLES_DIR ${candidate} ABSOLUTE)
    endif()
  endforeach()
endif()
foreach(run 1.7_25 1.8_25 1.7_24 1.8_24 1.8_28)
  string(REPLACE "_" ";" parts ${run})
  # docs/sysops.md's picture of the door in SyncTERM comes from the run in its current release.
  if(run STREQUAL "1.8_25")
    list(APPEND parts ${CMAKE_BINARY_DIR}/pictures/door-syncterm.png)
  endif()
  add_test(NAME door_syncterm_${run}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/real_client_test.py syncterm ${parts})
  set_tests_properties(door_syncterm_${run} PROPERTIES LABELS "door;e2e;syncterm" TIMEOUT 600 SKIP_RETURN_CODE 77
    ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR};VASK_ORACLES_DIR=${VASK_ORACLES_DIR}")
endforeach()
# PuTTY in its default 80x24 window with code page 437 (Debian's putty).
add_test(NAME door_putty
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/real_client_test.py putty ${CMAKE_BINARY_DIR}/pictures/door-putty.png)
set_tests_properties(door_putty PROPERTIES LABELS "door;e2e" TIMEOUT 600 SKIP_RETURN_CODE 77
  ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
# xterm (a UTF-8 locale) running Debian's telnet, its screen read back as text.
add_test(NAME door_xterm COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/real_client_test.py xterm)
set_tests_properties(door_xterm PROPERTIES LABELS "door;e2e" TIMEOUT 600 SKIP_RETURN_CODE 77
  ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# The door on a real board: ENiGMA½ from the oracles folder, its entry as the sysop's guide gives it,
# a caller through the board's menus (skipped without the oracle, root or /usr/bin/node 20).
foreach(drop doorsys door32)
  add_test(NAME door_enigma_${drop}
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/enigma_board_test.py ${drop})
  set_tests_properties(door_enigma_${drop} PROPERTIES LABELS "door;e2e;board" TIMEOUT 900 SKIP_RETURN_CODE 77
    ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR};VASK_ORACLES_DIR=${VASK_ORACLES_DIR}")
endforeach()

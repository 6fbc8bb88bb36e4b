# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(kit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_test.cpp LIBS vask_kit_compiler vask_artc PkgConfig::OPENMPT)
# The run tests build packages from the released parts beside the programs.
add_dependencies(kit_tests vaskkit vaskapp)

# The example kit's page in a real browser, built by vaskkit from the released page (tests/web builds
# it); skipped when the browser, emscripten or node is missing.
find_program(VASK_EMCMAKE emcmake)
find_program(VASK_NODE node)
if(VASK_EMCMAKE AND VASK_NODE)
  add_test(NAME kit_page
           COMMAND ${VASK_NODE} ${CMAKE_CURRENT_LIST_DIR}/kit_page_test.mjs ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(kit_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

# The example kit's package as a door, through the tests' telnet client (python3 with Debian's pyte).
add_test(NAME kit_door COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/kit_door_test.py)
set_tests_properties(kit_door PROPERTIES LABELS "door;e2e" TIMEOUT 300
  ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")

# vaskkit preview: the pages as PNG against a headless interview's, and the live preview in a terminal.
add_test(NAME kit_preview
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/kit_preview_test.py ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(kit_preview PROPERTIES TIMEOUT 300)

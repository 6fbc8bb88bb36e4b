# SPDX-License-Identifier: GPL-2.0-or-later
if(TARGET vask_inbox)
vask_test(inbox_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/inbox_test.cpp LIBS vask_inbox)

# The built server over real sockets, one entry per group so that they run side by side.
foreach(group Intake Review Faults Door Notify CommandLine)
  add_test(NAME inbox_server_${group}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/server_test.py -v ${group})
  set_tests_properties(inbox_server_${group} PROPERTIES TIMEOUT 300
    ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endforeach()

# Behind Debian's nginx with TLS, configured as the sysops' guide says (skipped without nginx).
add_test(NAME inbox_proxy COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/proxy_test.py -v)
set_tests_properties(inbox_proxy PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
  ENVIRONMENT "VASK_BUILD_DIR=${CMAKE_BINARY_DIR};VASK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endif()

# The page served by vaskinbox in Chromium (skipped when the page, the browser or node is missing).
find_program(VASK_INBOX_NODE node)
if(TARGET vask_inbox AND VASK_INBOX_NODE)
  add_test(NAME inbox_browser
           COMMAND ${VASK_INBOX_NODE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(inbox_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endif()

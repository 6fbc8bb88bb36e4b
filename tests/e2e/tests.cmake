# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(e2e_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/e2e_test.cpp)
add_dependencies(e2e_tests appgen)

# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(shell_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/effects_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/menu_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp)

# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(recording_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/recording_test.cpp)
add_dependencies(recording_tests appgen)

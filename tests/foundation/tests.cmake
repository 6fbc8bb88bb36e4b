# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(foundation_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pipe_code_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/palette_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/machine_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frame_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/display_support_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_feed_test.cpp)

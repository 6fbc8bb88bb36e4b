# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(screen_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/colour_text_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/field_editor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yes_no_test.cpp)

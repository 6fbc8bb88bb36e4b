# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(inbox_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/inbox_test.cpp LIBS vask_inbox)

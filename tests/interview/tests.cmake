# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(interview_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pages_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/application_file_test.cpp)

# Its own program: it replaces the allocator to count what the run allocates.
vask_test(interview_allocation_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/allocation_test.cpp)

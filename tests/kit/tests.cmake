# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(kit_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/kit_test.cpp LIBS vask_kit_compiler vask_artc)
# The run tests build packages from the released parts beside the programs.
add_dependencies(kit_tests vaskkit vaskapp)

# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(render_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/vga_renderer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/png_snapshot_test.cpp
  LIBS vask_render)

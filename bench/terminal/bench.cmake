# SPDX-License-Identifier: GPL-2.0-or-later
# Figures of the terminal display: bytes per kind of frame in each colour mode and in ncurses
# presenting the same pages, the whole scripted interview against a naive redraw and the
# changed-cells floor, CPU per frame, idle CPU. Printed by bench/terminal/run.sh; kept out of the
# bench folder as it is no Google Benchmark program.
pkg_check_modules(NCURSESW REQUIRED IMPORTED_TARGET ncursesw)
pkg_check_modules(BENCH_VTERM REQUIRED IMPORTED_TARGET vterm)
add_executable(terminal_figures ${CMAKE_CURRENT_LIST_DIR}/terminal_figures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/counting_pty.cpp ${CMAKE_CURRENT_LIST_DIR}/ncurses_replay.cpp)
target_include_directories(terminal_figures PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(terminal_figures PRIVATE vask_appgen vask_terminal PkgConfig::NCURSESW PkgConfig::BENCH_VTERM
  Threads::Threads util)
target_compile_definitions(terminal_figures PRIVATE VASK_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
set_target_properties(terminal_figures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/figures)

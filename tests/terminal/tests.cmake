# SPDX-License-Identifier: GPL-2.0-or-later
pkg_check_modules(VTERM REQUIRED IMPORTED_TARGET vterm)

vask_test(terminal_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/key_decoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/probe_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/writer_test.cpp
  LIBS vask_terminal PkgConfig::VTERM)

vask_test(terminal_e2e_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pty_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tmux_test.cpp
  LIBS vask_terminal PkgConfig::VTERM)
add_dependencies(terminal_e2e_tests appgen)

# The decoder is compiled into the target so that libFuzzer's coverage reaches it.
vask_fuzz(key_decoder_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_decoder_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/platform/terminal/key_decoder.cpp ${PROJECT_SOURCE_DIR}/platform/key_text.cpp SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds)

# The program in a real xterm under Xvfb: no white flashes through the fades, the terminal given back
# exactly (palette, main screen, cursor). Skipped when Xvfb or xterm is missing.
foreach(case auto palette)
  add_test(NAME terminal_xterm_${case}
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/xterm_xvfb_test.py ${case} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(terminal_xterm_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()

vask_fuzz(probe_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/probe_fuzz.cpp LIBS vask_terminal
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/probe_seeds)

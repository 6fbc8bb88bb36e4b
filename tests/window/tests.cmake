# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(window_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/frame_scaler_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/key_mapping_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frames_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/speaker_audio_test.cpp
  LIBS vask_window vask_render PkgConfig::SDL2)

# The window on its own X server (Xvfb): screenshots against the headless snapshots, the keyboard
# through the X server, the application file, closing the window, bad settings. Skipped when Xvfb
# is missing.
find_package(X11)
if(X11_FOUND)
  add_executable(window_shot_compare ${CMAKE_CURRENT_LIST_DIR}/shot_compare.cpp)
  target_link_libraries(window_shot_compare PRIVATE vask_window vask_render)
  add_executable(window_close ${CMAKE_CURRENT_LIST_DIR}/close_window.cpp)
  target_link_libraries(window_close PRIVATE X11::X11)
  set_target_properties(window_shot_compare window_close PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(window_shot_compare appgen vaskkit vaskapp)
  foreach(case interview close report settings preview)
    add_test(NAME window_xvfb_${case}
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_xvfb_test.sh ${case} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    set_tests_properties(window_xvfb_${case} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 240)
  endforeach()
endif()

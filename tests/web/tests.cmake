# SPDX-License-Identifier: GPL-2.0-or-later
vask_test(web_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/browser_keys_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/paste_flow_test.cpp
  ${PROJECT_SOURCE_DIR}/platform/browser/browser_keys.cpp)

# The page in a real browser. The page builds with emscripten beside this tree (into web/); the test
# is skipped when the browser, emscripten or node is missing.
add_executable(web_shot_compare ${PROJECT_SOURCE_DIR}/tests/window/shot_compare.cpp)
target_link_libraries(web_shot_compare PRIVATE vask_window vask_render)
set_target_properties(web_shot_compare PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
find_program(VASK_EMCMAKE emcmake)
find_program(VASK_NODE node)
if(VASK_EMCMAKE AND VASK_NODE)
  add_custom_target(web_page ALL
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-web.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
    USES_TERMINAL
    COMMENT "Building the web page")
  add_dependencies(web_page artc fontgen vaskkit)
  add_test(NAME web_browser
           COMMAND ${VASK_NODE} ${CMAKE_CURRENT_LIST_DIR}/browser_test.mjs ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(web_browser PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
  # The page as applicants meet it, one test per scenario so that they run side by side.
  foreach(scenario keys windows sizes phone compose leaving end lost reader idle)
    add_test(NAME web_applicant_${scenario}
             COMMAND ${VASK_NODE} ${CMAKE_CURRENT_LIST_DIR}/applicant_test.mjs ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    set_tests_properties(web_applicant_${scenario} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300
                         ENVIRONMENT VASK_SCENARIOS=${scenario})
  endforeach()
endif()

# Pasted text and key names come from the browser (and the window's text from SDL).
vask_fuzz(key_text_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_text_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/platform/key_text.cpp ${PROJECT_SOURCE_DIR}/platform/browser/browser_keys.cpp
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/seeds)

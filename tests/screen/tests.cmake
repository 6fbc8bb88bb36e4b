vask_test(screen_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/colour_text_test.cpp)

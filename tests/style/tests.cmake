# SPDX-License-Identifier: GPL-2.0-or-later
# The house rules check themselves: the formatting and clang-tidy's fault-finding checks.
add_test(NAME style_format COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-format.sh ${PROJECT_SOURCE_DIR})
add_test(NAME style_tidy COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/tidy.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(style_tidy PROPERTIES TIMEOUT 600 PROCESSORS 2)
# Includes only run down the layers docs/architecture.md states; the fixture shows the check failing
# on an include that runs up.
add_test(NAME style_layers COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-layers.py ${PROJECT_SOURCE_DIR})
add_test(NAME style_layers_catches
         COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-layers.py ${CMAKE_CURRENT_LIST_DIR}/layers_fixture)
set_tests_properties(style_layers_catches PROPERTIES PASS_REGULAR_EXPRESSION
  "^platform/pc.cpp:4: includes appgen/screen.h: the machine layer may not use the program layer\n$")
# Every relative link and picture of the docs resolves; the fixture shows the check failing on a
# missing file and a missing heading.
add_test(NAME style_doc_links COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-links.py ${PROJECT_SOURCE_DIR})
add_test(NAME style_doc_links_catches
         COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/check-links.py ${CMAKE_CURRENT_LIST_DIR}/links_fixture)
set_tests_properties(style_doc_links_catches PROPERTIES PASS_REGULAR_EXPRESSION
  "^README.md:9: docs/missing.md: no such file\nREADME.md:9: docs/guide.md#no-such-heading: no such heading\ndocs/guide.md:9: ../title.png: no such file\n$")

# SPDX-License-Identifier: GPL-2.0-or-later
# The house rules check themselves: the formatting and clang-tidy's fault-finding checks.
add_test(NAME style_format COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/check-format.sh ${PROJECT_SOURCE_DIR})
add_test(NAME style_tidy COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/tidy.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(style_tidy PROPERTIES TIMEOUT 600 PROCESSORS 2)

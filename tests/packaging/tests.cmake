# SPDX-License-Identifier: GPL-2.0-or-later
# make install, make deb and the man page, from the built tree.
add_test(NAME packaging_install_deb_man
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/packaging_test.py ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_tests_properties(packaging_install_deb_man PROPERTIES LABELS packaging TIMEOUT 300)

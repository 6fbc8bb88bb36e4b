# SPDX-License-Identifier: GPL-2.0-or-later
# The licence: notices for everything linked, the licence line in every source file, --version.
add_test(NAME licence_third_party_notices
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/third_party_test.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR})
add_test(NAME licence_spdx_lines COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/spdx.py --check)
add_test(NAME licence_version_option
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/version_test.sh ${PROJECT_VERSION}
                 $<TARGET_FILE:appgen> ${CMAKE_BINARY_DIR}/vaskapp $<$<TARGET_EXISTS:vaskinbox>:$<TARGET_FILE:vaskinbox>>)

# SPDX-License-Identifier: GPL-2.0-or-later
# The formats' sources: compiled small into the launcher and, sanitized in the test build, into
# vask_formats for everything else.
set(VASK_FORMATS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/mod_header.cpp)

# SPDX-License-Identifier: GPL-2.0-or-later
# The ApplicationGenerator's sources, shared by the native build and the WebAssembly one; the door's
# start (drop file, connection, names typed in advance) and the clean-up after launchers killed outright
# only in the native one, which links the door.
set(VASK_APPGEN_SOURCES)
foreach(source
    screen/colour_text.cpp
    screen/console.cpp
    screen/palette.cpp
    screen/field_editor.cpp
    screen/yes_no.cpp
    shell/images.cpp
    shell/effects.cpp
    shell/glyphs.cpp
    shell/menu.cpp
    shell/program.cpp
    interview/kit.cpp
    interview/catalogue.cpp
    interview/pages.cpp
    interview/interview.cpp
    interview/application_file.cpp
    interview/output_file.cpp)
  list(APPEND VASK_APPGEN_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()
set(VASK_APPGEN_DOOR_SOURCES)
foreach(source
    shell/door_start.cpp
    shell/run_leftovers.cpp
    shell/preview.cpp
    interview/prefill.cpp)
  list(APPEND VASK_APPGEN_DOOR_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()

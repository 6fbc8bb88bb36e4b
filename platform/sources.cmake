# SPDX-License-Identifier: GPL-2.0-or-later
# The machine's sources (without the font, which the build generates), shared by the native build and
# the WebAssembly one: the emulated PC, its clock and key feed, key scripts and typed text, exit, text
# snapshots, the VGA's shared facts and the headless display. Nothing here needs an outside library.
set(VASK_PLATFORM_SOURCES)
foreach(source
    pc.cpp
    pc_state.cpp
    machine.cpp
    frame_clock.cpp
    display_support.cpp
    key_feed.cpp
    key_text.cpp
    paste_flow.cpp
    exit.cpp
    key_script.cpp
    snapshot.cpp
    vga.cpp
    headless/headless_display.cpp)
  list(APPEND VASK_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${source})
endforeach()
# The VGA renderer without its PNG writer, and the window's scaler (no SDL in it): the browser's picture.
set(VASK_RENDERER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/render/vga_renderer.cpp)
set(VASK_SCALER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/window/frame_scaler.cpp)

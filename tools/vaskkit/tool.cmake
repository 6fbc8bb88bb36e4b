# SPDX-License-Identifier: GPL-2.0-or-later
# vaskkit: a kit folder into the compiled kit, the package and the page. It ships with the programs
# and lands beside them: a group runs it with nothing else installed.
# toml++ as headers only: the tool then needs no TOML library on the host it is shipped to, and a
# cross build takes the build machine's headers (they are the same on every architecture).
# Copied into a folder of their own, so no other header of the build machine comes along.
find_path(VASK_TOMLPLUSPLUS_INCLUDE toml++/toml.h NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(COPY ${VASK_TOMLPLUSPLUS_INCLUDE}/toml++ DESTINATION ${CMAKE_BINARY_DIR}/tomlplusplus)
include(${PROJECT_SOURCE_DIR}/cmake/loaded_libraries.cmake)
add_library(vask_kit_compiler STATIC ${CMAKE_CURRENT_LIST_DIR}/kit_compiler.cpp ${CMAKE_CURRENT_LIST_DIR}/favicon.cpp
                                     ${CMAKE_CURRENT_LIST_DIR}/openmpt_library.cpp)
target_include_directories(vask_kit_compiler PUBLIC ${PROJECT_SOURCE_DIR})
target_include_directories(vask_kit_compiler SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/tomlplusplus)
target_compile_definitions(vask_kit_compiler PRIVATE TOML_HEADER_ONLY=1)
# libopenmpt is loaded when a kit's music is checked, so the released vaskkit starts without it.
target_link_libraries(vask_kit_compiler PUBLIC vask_artc vask_packer vask_openmpt_headers)

add_executable(vaskkit ${CMAKE_CURRENT_LIST_DIR}/vaskkit.cpp ${CMAKE_CURRENT_LIST_DIR}/preview.cpp)
target_link_libraries(vaskkit PRIVATE vask_kit_compiler vask_version)
set_target_properties(vaskkit PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

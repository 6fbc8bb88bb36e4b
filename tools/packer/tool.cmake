# SPDX-License-Identifier: GPL-2.0-or-later
# The packer: launcher + payload header + ApplicationGenerator + separator + music module -> vaskapp.
add_library(vask_packer STATIC ${CMAKE_CURRENT_LIST_DIR}/pack.cpp)
target_include_directories(vask_packer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vask_packer PUBLIC vask_formats)

add_executable(packer ${CMAKE_CURRENT_LIST_DIR}/packer.cpp)
target_link_libraries(packer PRIVATE vask_packer)
set_target_properties(packer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# SPDX-License-Identifier: GPL-2.0-or-later
# Launcher figures: start to menu, extraction, render cost of each sound device.
if(TARGET benchmark::benchmark)
  add_executable(launcher_bench ${CMAKE_CURRENT_LIST_DIR}/launcher_bench.cpp)
  target_link_libraries(launcher_bench PRIVATE vask_launcher_core benchmark::benchmark PkgConfig::OPENMPT)
  target_compile_definitions(launcher_bench PRIVATE
    VASK_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VASK_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(launcher_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(launcher_bench vaskapp)
endif()

# SPDX-License-Identifier: GPL-2.0-or-later
# make install: the programs, the man page, the systemd units of the telnet door and the docs.
# `cmake --install BUILD --prefix P` works with any P: the unit and the man page that name folders
# are written at install time, from the prefix given then.
include(GNUInstallDirs)
set(VASK_SYSTEMD_UNIT_DIR "" CACHE PATH "Where the systemd units go (default PREFIX/lib/systemd/system)")
set(VASK_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/vaskapp")

# vaskapp carries its payload behind the launcher image: installed as it is, never stripped.
install(PROGRAMS ${CMAKE_BINARY_DIR}/vaskapp DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS appgen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vaskkit)
  install(TARGETS vaskkit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET vaskinbox)
  install(TARGETS vaskinbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(VASK_WITH_INBOX ON)
else()
  set(VASK_WITH_INBOX OFF)
endif()
# The guides keep the tree's folders so that their links between each other still resolve.
install(FILES README.md LICENSE THIRD-PARTY.md DESTINATION ${VASK_DOC_DIR})
install(FILES docs/applicants.md docs/sysops.md docs/groups.md docs/kit.md DESTINATION ${VASK_DOC_DIR}/docs)
install(FILES docs/notes/door.md DESTINATION ${VASK_DOC_DIR}/docs/notes)
# What vaskkit packs a group's kit with, where it looks from its own folder (bin/../lib/vaskapp,
# bin/../share/vaskapp/web), and the kits to start from.
install(PROGRAMS ${CMAKE_BINARY_DIR}/launcher ${CMAKE_BINARY_DIR}/appgen.child DESTINATION lib/vaskapp)
install(DIRECTORY kits/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vaskapp/kits)
# The page, when it was built into this tree (make web).
install(CODE "
  if(EXISTS [[${CMAKE_BINARY_DIR}/web/vaskapp.wasm]])
    file(INSTALL [[${CMAKE_BINARY_DIR}/web/]] DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/vaskapp/web\")
  endif()")
install(CODE "
  set(VASK_SOURCE_DIR [[${PROJECT_SOURCE_DIR}]])
  set(VASK_VERSION [[${PROJECT_VERSION}]])
  set(VASK_BINARY_DIR [[${CMAKE_BINARY_DIR}]])
  set(VASK_BINDIR_REL [[${CMAKE_INSTALL_BINDIR}]])
  set(VASK_MANDIR_REL [[${CMAKE_INSTALL_MANDIR}]])
  set(VASK_DOCDIR_REL [[${VASK_DOC_DIR}]])
  set(VASK_UNITDIR [[${VASK_SYSTEMD_UNIT_DIR}]])
  set(VASK_WITH_INBOX ${VASK_WITH_INBOX})")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_configured.cmake)

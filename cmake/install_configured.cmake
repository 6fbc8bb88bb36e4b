# SPDX-License-Identifier: GPL-2.0-or-later
# Run by cmake --install: the files that name the installed folders, written for the prefix in use.
set(BINDIR "${CMAKE_INSTALL_PREFIX}/${VASK_BINDIR_REL}")
set(DOCDIR "${CMAKE_INSTALL_PREFIX}/${VASK_DOCDIR_REL}")
if(VASK_UNITDIR)
  set(UNITDIR "${VASK_UNITDIR}")
else()
  set(UNITDIR "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
endif()
set(VERSION "${VASK_VERSION}")
set(staging "${VASK_BINARY_DIR}/packaging")
configure_file("${VASK_SOURCE_DIR}/packaging/systemd/vaskapp@.service.in" "${staging}/vaskapp@.service" @ONLY)
configure_file("${VASK_SOURCE_DIR}/packaging/vaskapp.1" "${staging}/vaskapp.1" @ONLY)
file(INSTALL "${VASK_SOURCE_DIR}/packaging/systemd/vaskapp.socket" "${staging}/vaskapp@.service"
     DESTINATION "${UNITDIR}")
if(VASK_WITH_INBOX)
  configure_file("${VASK_SOURCE_DIR}/packaging/systemd/vaskinbox.service.in" "${staging}/vaskinbox.service" @ONLY)
  file(INSTALL "${staging}/vaskinbox.service" DESTINATION "${UNITDIR}")
  file(INSTALL "${VASK_SOURCE_DIR}/packaging/vaskinbox.1" DESTINATION "${CMAKE_INSTALL_PREFIX}/${VASK_MANDIR_REL}/man1")
endif()
file(INSTALL "${staging}/vaskapp.1" "${VASK_SOURCE_DIR}/packaging/appgen.1"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${VASK_MANDIR_REL}/man1")

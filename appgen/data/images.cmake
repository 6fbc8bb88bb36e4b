# SPDX-License-Identifier: GPL-2.0-or-later
# The thirteen screen images, in storage order: name, art source, number of rows. artc compiles the
# sources into one generated C++ file at build time.
set(VASK_IMAGE_CATALOGUE
  TitleImage            title.ans         11
  HeaderImage           header.ans        12
  MenuImage             menu.ans          10
  ArtistPageImage       artist.ans        10
  MusicianPageImage     musician.ans      10
  ProgrammerPageImage   programmer.ans    10
  LiteraturePageImage   literature.ans    10
  ModderPageImage       modder.ans        10
  CourierPageImage      courier.ans        6
  DistributionPageImage distribution.ans   9
  GeneralInfoPageImage  generalinfo.ans    7
  EssayPageImage        essay.ans         10
  ClosingImage          closing.ans       22)

set(VASK_IMAGE_ARGS)
set(VASK_IMAGE_ART)
set(list ${VASK_IMAGE_CATALOGUE})
while(list)
  list(POP_FRONT list name file height)
  list(APPEND VASK_IMAGE_ARGS ${name} ${CMAKE_CURRENT_LIST_DIR}/${file} ${height})
  list(APPEND VASK_IMAGE_ART ${CMAKE_CURRENT_LIST_DIR}/${file})
endwhile()

set(VASK_IMAGES_CPP ${CMAKE_CURRENT_BINARY_DIR}/generated/images.cpp)
add_custom_command(
  OUTPUT ${VASK_IMAGES_CPP}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND artc ${VASK_IMAGES_CPP} ${VASK_IMAGE_ARGS}
  DEPENDS artc ${VASK_IMAGE_ART} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Compiling the screen images"
  VERBATIM)
set(VASK_IMAGE_SOURCES ${VASK_IMAGES_CPP})

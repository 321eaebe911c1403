# ---- Windows install and zip -------------------------------------------------
# One folder, as Windows users keep a tool: mirvo.exe with the shipped tables
# beside it (the program finds a table beside its own file), the manual as
# mirvo.txt (what mirvo --help points to there), README.md (its links to
# files outside the zip made plain text), LICENSE and
# docs/WINDOWS.md. `cmake --workflow --preset windows` has CPack write
# build/windows/mirvo-VERSION-windows-x64.zip, whose one top folder is
# mirvo-VERSION-windows-x64/; unzipped, that folder goes on PATH.
install(TARGETS mirvo RUNTIME DESTINATION .)
install(FILES ${MIRVO_SHIPPED_TABLES} DESTINATION .)
install(FILES LICENSE DESTINATION .)
# README.md, its links to files outside the zip made plain text.
set(MIRVO_ZIP_README ${CMAKE_BINARY_DIR}/README.md)
add_custom_command(OUTPUT ${MIRVO_ZIP_README}
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${MIRVO_ZIP_README}
    -DHELD=docs/WINDOWS.md,docs/TABLES.md -P ${PROJECT_SOURCE_DIR}/cmake/ZipReadme.cmake
  DEPENDS README.md cmake/ZipReadme.cmake
  COMMENT "Writing the zip's README.md")
add_custom_target(mirvo_zip_readme ALL DEPENDS ${MIRVO_ZIP_README})
install(FILES ${MIRVO_ZIP_README} DESTINATION .)

# Windows has no man command: the man page goes in as plain text.
find_program(MIRVO_GROFF groff REQUIRED)
set(MIRVO_MANUAL_TEXT ${CMAKE_BINARY_DIR}/mirvo.txt)
add_custom_command(OUTPUT ${MIRVO_MANUAL_TEXT}
  COMMAND ${CMAKE_COMMAND} -DGROFF=${MIRVO_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/man/mirvo.1
    -DOUT=${MIRVO_MANUAL_TEXT} -P ${PROJECT_SOURCE_DIR}/cmake/WindowsManual.cmake
  DEPENDS man/mirvo.1 cmake/WindowsManual.cmake
  COMMENT "Rendering the man page as mirvo.txt")
add_custom_target(mirvo_manual ALL DEPENDS ${MIRVO_MANUAL_TEXT})
install(FILES ${MIRVO_MANUAL_TEXT} DESTINATION .)
# The README's Windows notes and its tables in full, at the places its
# links name.
install(FILES docs/WINDOWS.md docs/TABLES.md DESTINATION docs)

set(CPACK_PACKAGE_NAME mirvo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Mirvo authors")
set(CPACK_SYSTEM_NAME windows-x64)
set(CPACK_GENERATOR ZIP)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

# ---- Debian package -----------------------------------------------------------
# `cmake --workflow --preset package` configures with MIRVO_STATIC=OFF and the
# hardening flags, builds, and has CPack write
# build/package/mirvo_VERSION_ARCH.deb. CPack installs the tree under /usr
# with the install rules of CMakeLists.txt; DebStaging.cmake then turns that
# tree into what a Debian package holds (see there).
set(CPACK_PACKAGE_NAME mirvo)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Mirvo authors")
set(CPACK_PACKAGE_CONTACT "Mirvo maintainers <maintainers@mirvo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "copy a file, replacing each byte by a text from a table")
# One paragraph; CPack indents it as the control file wants.
set(CPACK_PACKAGE_DESCRIPTION
"Mirvo copies a file and replaces every byte on the way by the text that a
translation table gives it, from nothing up to 50 bytes. A table is a small
text file with one line for each byte it changes. Tables come with it for LF
to CR LF line ends and back, between code page 437 and ISO 8859-1, from code
page 437 to LaTeX, and from more than 40 single-byte code pages to UTF-8: the
DOS code pages (437, 737, 775, 850, 852, 855, 857, 858, 860 to 866, 869), the
Windows code pages 874 and 1250 to 1258, ISO 8859-1 to 8859-16, KOI8-R,
KOI8-U and Mac Roman. mirvo --list shows them all.")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
# The install rules run with prefix /usr and DESTDIR set to CPack's staging
# directory, as `DESTDIR=... cmake --install --prefix /usr` would.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # mirvo_1.0.0_amd64.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) works out Depends from the linked libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# Read by DebStaging.cmake, which CPack runs on the staged tree.
set(CPACK_MIRVO_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_MIRVO_CHANGELOG "${CMAKE_CURRENT_LIST_DIR}/debian/changelog")
set(CPACK_MIRVO_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_MIRVO_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_MIRVO_STRIP "${CMAKE_STRIP}")
set(CPACK_MIRVO_PROGRAM "${MIRVO_INSTALL_PROGRAMDIR}/mirvo")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebStaging.cmake")

include(CPack)

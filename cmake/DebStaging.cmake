cmake_minimum_required(VERSION 3.25)

# Run by CPack on the tree that the install rules staged under /usr, before it
# is packed into the .deb. It makes the tree what a Debian package holds:
#   - the man page compressed with `gzip -9n` (maximal compression, no name
#     and no time stamp in the header, so the same page gives the same bytes);
#   - in the doc directory, `copyright` in the machine-readable format,
#     written from LICENSE, and the Debian changelog as changelog.gz;
#   - the program, stripped by the install (CPACK_STRIP_FILES), also without
#     the .comment and .note sections, as Debian's own packages are;
#   - directories 0755, files 0644, the program 0755, whatever the umask of
#     the build was.
# The variables CPACK_MIRVO_* come from Packaging.cmake.

set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${root}/${CPACK_MIRVO_DOCDIR}")
set(man1dir "${root}/${CPACK_MIRVO_MANDIR}/man1")

find_program(MIRVO_GZIP gzip REQUIRED)
function(gzip_max file)
  execute_process(COMMAND "${MIRVO_GZIP}" -9nf "${file}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed: ${status}")
  endif()
endfunction()

execute_process(COMMAND "${CPACK_MIRVO_STRIP}" --remove-section=.comment --remove-section=.note
                        "${root}/${CPACK_MIRVO_PROGRAM}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${CPACK_MIRVO_STRIP} failed on ${CPACK_MIRVO_PROGRAM}: ${status}")
endif()

# The man pages.
file(GLOB pages "${man1dir}/*.1")
if(NOT pages)
  message(FATAL_ERROR "No man page staged in ${man1dir}")
endif()
foreach(page IN LISTS pages)
  gzip_max("${page}")
endforeach()

# The changelog: its newest entry must be the version being packaged.
file(STRINGS "${CPACK_MIRVO_CHANGELOG}" top LIMIT_COUNT 1)
if(NOT top MATCHES "^${CPACK_PACKAGE_NAME} \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "${CPACK_MIRVO_CHANGELOG} begins with \"${top}\": "
                      "add an entry for ${CPACK_PACKAGE_NAME} ${CPACK_PACKAGE_VERSION} at the top")
endif()
file(COPY_FILE "${CPACK_MIRVO_CHANGELOG}" "${docdir}/changelog")
gzip_max("${docdir}/changelog")

# The copyright file, from LICENSE: its copyright line and, as the license
# text, everything after that line.
file(STRINGS "${CPACK_MIRVO_LICENSE}" license)
list(POP_FRONT license name)
if(NOT name STREQUAL "MIT License")
  message(FATAL_ERROR "${CPACK_MIRVO_LICENSE} is not the MIT License: "
                      "update the copyright file that DebStaging.cmake writes")
endif()
set(holders "")
set(text "")
foreach(line IN LISTS license)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holders "${CMAKE_MATCH_1}")
  elseif(holders)
    if(line STREQUAL "")
      if(text)
        string(APPEND text " .\n")
      endif()
    else()
      string(APPEND text " ${line}\n")
    endif()
  endif()
endforeach()
if(NOT holders OR NOT text)
  message(FATAL_ERROR "No copyright line and license text in ${CPACK_MIRVO_LICENSE}")
endif()
# The Expat license is the MIT License text of LICENSE.
file(WRITE "${docdir}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holders}
License: Expat

License: Expat
${text}")

# Permissions as Debian wants them, the symlink left alone.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                                      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
file(CHMOD "${root}/${CPACK_MIRVO_PROGRAM}"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
                 GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

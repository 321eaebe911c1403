# cmake -D MANIFEST=BUILD/install_manifest.txt -P cmake/Uninstall.cmake
#
# Removes every file (and symlink) that the install listed in MANIFEST made,
# then each directory of those files that is the program's own (named
# mirvo: <prefix>/libexec/mirvo, <prefix>/share/doc/mirvo) once it is empty.
# Directories that other programs share (bin/, share/man/man1/, the shells'
# completion directories) stay, even when the install made them.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "No install to undo: ${MANIFEST} is not there")
endif()
file(STRINGS "${MANIFEST}" installed)
set(own_directories "")
foreach(file IN LISTS installed)
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(directory "${file}" DIRECTORY)
  get_filename_component(name "${directory}" NAME)
  if(name STREQUAL "mirvo")
    list(APPEND own_directories "${directory}")
  endif()
endforeach()
list(REMOVE_DUPLICATES own_directories)
foreach(directory IN LISTS own_directories)
  file(GLOB left "${directory}/*" "${directory}/.*")
  if(IS_DIRECTORY "${directory}" AND NOT left)
    message(STATUS "Removing: ${directory}/")
    file(REMOVE_RECURSE "${directory}")
  endif()
endforeach()

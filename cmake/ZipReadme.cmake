cmake_minimum_required(VERSION 3.25)

# README.md as the zip holds it: a link to a file the zip does not hold (the
# developer's guide, a page on the web) becomes its text alone, so that every
# link in it leads somewhere in the folder.
#   cmake -DIN=README.md -DOUT=README.md -DHELD=docs/WINDOWS.md,... -P ZipReadme.cmake
string(REPLACE "," ";" HELD "${HELD}")
file(READ "${IN}" text)
string(REGEX MATCHALL "\\[[^]]*\\]\\([^)]*\\)" links "${text}")
list(REMOVE_DUPLICATES links)
foreach(link IN LISTS links)
  string(REGEX REPLACE "^\\[([^]]*)\\]\\(([^)#]*)[^)]*\\)$" "\\1;\\2" parts "${link}")
  list(GET parts 0 words)
  list(GET parts 1 target)
  if(NOT target IN_LIST HELD)
    string(REPLACE "${link}" "${words}" text "${text}")
  endif()
endforeach()
file(WRITE "${OUT}" "${text}")

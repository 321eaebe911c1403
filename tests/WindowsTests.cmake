# The tests of the Windows build, run under wine (the toolchain's emulator).
# GoogleTest is built here from Debian's sources with the same compiler.
# The unit tests are the same as on POSIX; the end-to-end tests are those of
# e2e/translation_test.cpp that mean the same on Windows, and
# e2e/windows_*_test.cpp add what only Windows has. The tests of the shipped
# tables, the install, the man page, faults (rlimits, signals) and the Unix
# streams are POSIX matters.
set(MIRVO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${MIRVO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
include(GoogleTest)

# The drive through which wine shows this machine's root, for the paths that
# the tests hand to the Windows program.
set(MIRVO_WINE_ROOT_DRIVE "Z:" CACHE STRING "Drive letter under which wine shows /")
set(MIRVO_TEST_PATH_PREFIX "${MIRVO_WINE_ROOT_DRIVE}")

include_directories(support)

# Each test is its own wine process; discovering them when ctest starts
# keeps the build from waiting on wine.
function(mirvo_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endfunction()

add_executable(mirvo_unit_tests ${MIRVO_UNIT_TESTS} unit/windows_platform_test.cpp)
target_link_libraries(mirvo_unit_tests PRIVATE mirvo_core GTest::gtest_main)
# mingw's GCC 12 sees an overlapping memcpy in std::string's inlined growth
# where there is none (a known false positive of -Wrestrict at -O2).
target_compile_options(mirvo_unit_tests PRIVATE -Wno-restrict)
target_compile_definitions(mirvo_unit_tests PRIVATE
  MIRVO_VERSION="${PROJECT_VERSION}"
  MIRVO_SOURCE_DIR="${MIRVO_WINE_ROOT_DRIVE}${PROJECT_SOURCE_DIR}")
mirvo_discover_tests(mirvo_unit_tests)

mirvo_binary_test(mirvo_e2e_tests e2e/translation_test.cpp e2e/windows_test.cpp
  e2e/windows_pipes_test.cpp e2e/windows_in_place_test.cpp)
target_link_libraries(mirvo_e2e_tests PRIVATE advapi32 version)

# What only a POSIX shell can start: mirvo.exe on a console (a
# pseudo-terminal through script), and with standard streams that are files
# the shell opened. Each case is one test of tests/e2e/windows_shell_test.sh.
foreach(case
    show-writes-table-bytes-to-a-console
    translation-goes-to-a-console-as-bytes
    messages-to-a-console-are-text
    infile-from-the-shell-is-not-emptied
    outfile-that-the-shell-opened-is-written-once
    ctrl-c-in-place-leaves-the-file-as-it-was
    replace-that-fails-keeps-the-file-and-its-translation)
  string(REPLACE "-" ";" words "${case}")
  set(name "")
  foreach(word IN LISTS words)
    string(SUBSTRING "${word}" 0 1 first)
    string(SUBSTRING "${word}" 1 -1 rest)
    string(TOUPPER "${first}" first)
    string(APPEND name "${first}${rest}")
  endforeach()
  add_test(NAME WindowsShell.${name}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_shell_test.sh ${case}
      $<TARGET_FILE:mirvo> ${PROJECT_SOURCE_DIR}/cmake/wine-run ${PROJECT_SOURCE_DIR}/tables)
endforeach()

# The zip's folder as the install writes it: the manual that the help names,
# the help's examples, and docs/WINDOWS.md's list of the folder's files.
add_test(NAME WindowsZip.HoldsTheManualTheHelpNames
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/e2e/windows_zip_test.sh ${CMAKE_COMMAND}
    ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}/cmake/wine-run
    ${PROJECT_SOURCE_DIR}/docs/WINDOWS.md)

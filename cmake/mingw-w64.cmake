# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, which GoogleTest and std::thread want). Programs built here
# run under wine through cmake/wine-run, so ctest runs the tests on this
# machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MIRVO_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MIRVO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MIRVO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${MIRVO_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MIRVO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)

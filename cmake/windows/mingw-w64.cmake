# Cross-compiling for Windows x86-64 with Debian's MinGW-w64 (posix threads).
# PENNARO_WINDOWS_PREFIX names the folder scripts/windows-build installs the Windows libraries into
# (Qt, GMP, SQLite, SQLiteCpp, GoogleTest); without it only the compilers are set, as the library
# builds themselves need.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${_triple}-windres)
set(CMAKE_AR ${_triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${_triple}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT PENNARO_WINDOWS_PREFIX AND DEFINED ENV{PENNARO_WINDOWS_PREFIX})
  set(PENNARO_WINDOWS_PREFIX "$ENV{PENNARO_WINDOWS_PREFIX}")
endif()
# Try-compile projects see this variable too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PENNARO_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${_triple})
if(PENNARO_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${PENNARO_WINDOWS_PREFIX} ${PENNARO_WINDOWS_PREFIX}/qt)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine's 64-bit loader.
find_program(PENNARO_WINE NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PENNARO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PENNARO_WINE})
endif()

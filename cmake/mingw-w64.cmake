# A Windows build with Debian's mingw-w64 (x86_64, the posix thread model
# that GoogleTest needs), its tests run under wine. Configure with
#   -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# and optionally -DVOZAD_TARGET_ROOT=DIR (more prefixes to find packages in,
# such as a GoogleTest built for Windows).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOZAD_TARGET_ROOT)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw} ${VOZAD_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# A cross build for another Linux architecture with Debian's toolchains, its
# tests run under qemu's user mode. Configure with
#   -DCMAKE_TOOLCHAIN_FILE=cmake/cross-linux.cmake -DVOZAD_TARGET=s390x-linux-gnu
# and optionally -DVOZAD_TARGET_PAGE=65536 (qemu's -p: the page size the
# program sees) and -DVOZAD_TARGET_ROOT=DIR (more prefixes to find packages in,
# such as a GoogleTest built for the target).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VOZAD_TARGET VOZAD_TARGET_PAGE VOZAD_TARGET_ROOT)
if(NOT VOZAD_TARGET)
  message(FATAL_ERROR "cross-linux.cmake needs -DVOZAD_TARGET=TRIPLE, e.g. aarch64-linux-gnu")
endif()

set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${VOZAD_TARGET}")
set(CMAKE_CXX_COMPILER ${VOZAD_TARGET}-g++)
set(CMAKE_C_COMPILER ${VOZAD_TARGET}-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/${VOZAD_TARGET} ${VOZAD_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu's name for the architecture, where it differs from the triple's.
set(qemu_arch ${CMAKE_SYSTEM_PROCESSOR})
if(VOZAD_TARGET MATCHES "^arm.*-gnueabi")
  set(qemu_arch arm)
elseif(VOZAD_TARGET MATCHES "^powerpc64le")
  set(qemu_arch ppc64le)
elseif(VOZAD_TARGET MATCHES "^i[3-6]86")
  set(qemu_arch i386)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${qemu_arch} -L /usr/${VOZAD_TARGET})
if(VOZAD_TARGET_PAGE)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -p ${VOZAD_TARGET_PAGE})
endif()

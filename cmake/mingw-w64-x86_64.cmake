# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (posix threads),
# linking statically so that the .exe needs no DLLs of the toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries beyond the toolchain's come from the prefix that
# tools/build-windows-libs cross-builds (build/windows-libs unless
# PRODUCTION_REPORT_WINDOWS_LIBS names another): pkg-config reads its .pc
# files and none of the build machine's, as the Linux build reads Debian's.
if(NOT PRODUCTION_REPORT_WINDOWS_LIBS)
  get_filename_component(PRODUCTION_REPORT_WINDOWS_LIBS
                         "${CMAKE_CURRENT_LIST_DIR}/../build/windows-libs" ABSOLUTE)
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${PRODUCTION_REPORT_WINDOWS_LIBS}")
set(ENV{PKG_CONFIG_LIBDIR} "${PRODUCTION_REPORT_WINDOWS_LIBS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

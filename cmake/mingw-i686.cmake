# Cross-building for 32-bit Windows with Debian's MinGW-w64 (the -posix
# compilers: Qt needs std::thread). The same file builds Qt and FFTW into the
# cache (scripts/windows-prerequisites) and then the program against them.
#
# ZV_WINDOWS_PREFIXES: the folders Qt and FFTW were installed to, as
# scripts/windows-prerequisites prints them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ZV_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZV_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZV_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZV_MINGW_TRIPLET}-windres)

# The engine's denormal guard sets the SSE control word, and x87 arithmetic
# would round differently from the Linux build: every 32-bit x86 Windows
# machine of the last twenty years has SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")

# Try-compile runs only pass the toolchain's own variables on; these two must
# reach them too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZV_WINDOWS_PREFIXES)

set(CMAKE_FIND_ROOT_PATH /usr/${ZV_MINGW_TRIPLET} ${ZV_WINDOWS_PREFIXES})
set(CMAKE_PREFIX_PATH ${ZV_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must see the Windows builds' .pc files only, never the host's.
set(_zv_pkgconfig_dirs)
foreach(_zv_prefix IN LISTS ZV_WINDOWS_PREFIXES)
  list(APPEND _zv_pkgconfig_dirs ${_zv_prefix}/lib/pkgconfig)
endforeach()
string(REPLACE ";" ":" _zv_pkgconfig_dirs "${_zv_pkgconfig_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_zv_pkgconfig_dirs}")
set(ENV{PKG_CONFIG_PATH} "")

# Qt's own tools (moc, rcc, uic) run on this machine: Debian's Qt of the
# same version.
set(QT_HOST_PATH /usr)
file(GLOB _zv_host_qt_cmake_dir LIST_DIRECTORIES true /usr/lib/*-linux-gnu/cmake/Qt6HostInfo)
if(_zv_host_qt_cmake_dir)
  get_filename_component(QT_HOST_PATH_CMAKE_DIR ${_zv_host_qt_cmake_dir} DIRECTORY)
endif()

# Cross build for Windows x64 with Debian's mingw-w64 (posix threads) and zlib.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Boost is header-only here: take Debian's headers from the host system, through a
# folder that holds nothing but them. Naming /usr/include itself would put the Linux C
# library's headers ahead of mingw-w64's.
set(ZK_BOOST_INCLUDE ${CMAKE_BINARY_DIR}/boost-include)
if(NOT EXISTS ${ZK_BOOST_INCLUDE}/boost)
  file(MAKE_DIRECTORY ${ZK_BOOST_INCLUDE})
  file(CREATE_LINK /usr/include/boost ${ZK_BOOST_INCLUDE}/boost SYMBOLIC)
endif()
set(Boost_INCLUDE_DIR ${ZK_BOOST_INCLUDE})
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

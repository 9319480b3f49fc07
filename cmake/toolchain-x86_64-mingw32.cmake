# 64-bit Windows with the posix-thread flavour of mingw-w64: the tree whose test
# programs run under 64-bit Wine. Its C++ is compiled by clang and linked by
# GCC (clang-mingw64); the 32-bit tree, what ships, is GCC's alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
if(NOT CMAKE_CXX_COMPILER)  # the benchmarks measure GCC's code, as ships
    set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/clang-mingw64)
endif()
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

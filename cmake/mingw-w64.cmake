# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers:
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
#     -DMIRELO_GUI=OFF -DMIRELO_BENCH=OFF
# The tests run under Wine through CMake's cross-compiling emulator
# (scripts/check-windows.sh sets Wine up for an unattended run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mirelo_mingw x86_64-w64-mingw32)
# The posix flavour: its C++ runtime has std::thread and std::mutex.
find_program(CMAKE_C_COMPILER NAMES ${mirelo_mingw}-gcc-posix ${mirelo_mingw}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${mirelo_mingw}-g++-posix ${mirelo_mingw}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${mirelo_mingw}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${mirelo_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and winpthread linked in, so that an .exe runs as it is,
# under Wine or on a Windows machine, without MinGW's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

find_program(MIRELO_WINE NAMES wine)
if(MIRELO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MIRELO_WINE})
endif()

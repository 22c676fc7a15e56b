# Shared part of the mingw-w64 toolchains; the including file sets
# MINGW_TRIPLET (x86_64-w64-mingw32 or i686-w64-mingw32).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.1)

# The "posix" thread model: std::mutex and std::thread need it with this
# compiler generation. Its winpthread is linked statically below.
find_program(CMAKE_CXX_COMPILER NAMES ${MINGW_TRIPLET}-g++-posix ${MINGW_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${MINGW_TRIPLET}-gcc-posix ${MINGW_TRIPLET}-gcc REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${MINGW_TRIPLET}-windres REQUIRED)
find_program(CMAKE_OBJDUMP NAMES ${MINGW_TRIPLET}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run time, libgcc and winpthread go into each program and DLL,
# so that Marlock.dll, Tolvane.exe and marlock.exe need nothing beyond the
# system's own DLLs.
#
# Each is loaded at a random address (ASLR, high-entropy on 64-bit) with its
# data not executable (DEP), and carries no time of linking, so that two
# builds of the same source give the same bytes.
set(marlock_link_flags "-static -static-libgcc -static-libstdc++ -Wl,--dynamicbase -Wl,--nxcompat")
string(APPEND marlock_link_flags " -Wl,--no-insert-timestamp")
if(MINGW_TRIPLET STREQUAL "x86_64-w64-mingw32")
  string(APPEND marlock_link_flags " -Wl,--high-entropy-va")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${marlock_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${marlock_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${marlock_link_flags}")

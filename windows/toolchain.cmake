# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (POSIX threads
# model, which std::thread needs). CALCULATOR_WINDOWS_PREFIX names the prefix
# that scripts/windows-deps builds; the Windows executables built here run
# under Wine, so ctest can run the tests on this machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

set(CALCULATOR_WINDOWS_PREFIX "" CACHE PATH "The prefix built by scripts/windows-deps")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CALCULATOR_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH ${CALCULATOR_WINDOWS_PREFIX} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The libraries of the Windows build, from the prefix that
# scripts/windows-deps builds. They come without pkg-config files that fit
# this layout, so they are named here under the targets that the rest of the
# build links: GMP and MPFR as DLLs (through their import libraries), Tcl
# and Tk as static libraries, which their stubs mechanism needs alongside.
if(NOT IS_DIRECTORY "${CALCULATOR_WINDOWS_PREFIX}/include")
  message(FATAL_ERROR "Set CALCULATOR_WINDOWS_PREFIX to the prefix that scripts/windows-deps prints")
endif()
set(prefix ${CALCULATOR_WINDOWS_PREFIX})

# Every program links the compiler's runtime in, so that only Windows' own
# DLLs and the two LGPL ones are left to load. The tests run under Wine
# from the build tree: they find those two DLLs and Tcl's script library in
# the prefix (Tk's lies beside Tcl's).
add_link_options(-static)
# Every executable is hardened (relocatable at a random, high address; data
# not executable) and carries no link time, so that two builds of the same
# sources are identical; the linker's defaults are spelt out so that a
# change of them cannot drop a flag unnoticed.
add_link_options(LINKER:--dynamicbase,--high-entropy-va,--nxcompat,--no-insert-timestamp)
string(REPLACE "/" "\\" windows_prefix "Z:${prefix}")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env "WINEPATH=${windows_prefix}\\bin"
    "TCL_LIBRARY=${windows_prefix}\\lib\\tcl8.6" wine)

function(windows_library target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM ARGN PREPEND ${prefix}/lib/)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include
    INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()

windows_library(PkgConfig::GMP libgmp.dll.a)
windows_library(PkgConfig::MPFR libmpfr.dll.a libgmp.dll.a)
windows_library(PkgConfig::TK libtk86.a libtkstub86.a libtcl86.a libtclstub86.a)
set_property(TARGET PkgConfig::TK APPEND PROPERTY INTERFACE_LINK_LIBRARIES
  netapi32 userenv ws2_32 gdi32 comdlg32 imm32 comctl32 shell32 uuid ole32 oleaut32)
set_property(TARGET PkgConfig::TK PROPERTY INTERFACE_COMPILE_DEFINITIONS STATIC_BUILD)
# Tk's resources, which programs that link it compile in (windows/tk.rc).
set_property(TARGET PkgConfig::TK APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  ${prefix}/share/tk8.6-rc)

# Builds the installer (cmake -P, from the `installer` target): installs the
# build into a fresh stage, lists what the uninstaller removes, writes the
# licence page and runs makensis. Given with -D: BUILD_DIR, STAGE, OUTFILE,
# MAKENSIS, SCRIPT, ICON, WELCOME, VERSION, APP_NAME, APP_ID, PUBLISHER,
# LICENSE.
file(REMOVE_RECURSE ${STAGE})
# Stripping stamps the program with SOURCE_DATE_EPOCH (scripts/windows sets
# it to the last commit's time), else with the time it runs: without it, no
# time stamp at all, so that two builds of it are identical.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} 0)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE} --strip
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# The installer writes the staged files folder by folder, in a fixed order
# (not the file system's, which differs between two copies of the same
# tree), so that two builds pack them alike.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${STAGE} ${STAGE}/*)
list(REMOVE_ITEM folders ${files})
list(SORT files)
list(SORT folders ORDER DESCENDING)
set(installation "")
set(current_folder "-")
foreach(file IN LISTS files)
  get_filename_component(folder ${file} DIRECTORY)
  if(NOT folder STREQUAL current_folder)
    set(current_folder ${folder})
    string(REPLACE "/" "\\" folder "\\${folder}")
    if(folder STREQUAL "\\")
      set(folder "")
    endif()
    string(APPEND installation "SetOutPath \"$INSTDIR${folder}\"\n")
  endif()
  string(REPLACE "/" "\\" file ${file})
  string(APPEND installation "File \"${STAGE}\\${file}\"\n")
endforeach()
get_filename_component(work ${OUTFILE} DIRECTORY)
file(WRITE ${work}/install-files.nsh ${installation})

# The uninstaller removes the staged files, then their folders, deepest
# first, each only once it is empty.
set(removal "")
foreach(file IN LISTS files)
  string(REPLACE "/" "\\" file ${file})
  string(APPEND removal "Delete \"$INSTDIR\\${file}\"\n")
endforeach()
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" folder ${folder})
  string(APPEND removal "RMDir \"$INSTDIR\\${folder}\"\n")
endforeach()
file(WRITE ${work}/installed-files.nsh ${removal})

# The licence page: the calculator's own licence, then what it ships with.
# The page's box wraps lines at its own width, so each paragraph is one line
# there: the licence's lines are joined within its paragraphs.
file(READ ${LICENSE} license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\r" license "${license}")
string(REPLACE "\n" " " license "${license}")
string(REPLACE "\r" "\n\n" license "${license}")
file(WRITE ${work}/license-page.txt "${license}

${APP_NAME} for Windows includes the following software, whose licences it installs in the licenses folder of its installation folder:

- Tcl and Tk 8.6 (BSD-style licence): licenses\\tcl8.6, licenses\\tk8.6
- GNU MP, as the DLL libgmp-10.dll (GNU LGPL v3 or GNU GPL v2): licenses\\gmp
- GNU MPFR, as the DLL libmpfr-6.dll (GNU LGPL v3): licenses\\mpfr4
- the GCC runtime libraries (GNU GPL v3 with the GCC Runtime Library Exception): licenses\\gcc-runtime
- the mingw-w64 runtime, winpthreads included: licenses\\mingw-w64

The two DLLs may be replaced with other builds of the same libraries.
")

# The scripts, the translations among them, are UTF-8.
execute_process(COMMAND ${MAKENSIS} -V2 -NOCD -INPUTCHARSET UTF8
  -DVERSION=${VERSION} -DAPP_NAME=${APP_NAME} -DAPP_ID=${APP_ID} -DPUBLISHER=${PUBLISHER}
  -DICON=${ICON} -DWELCOME=${WELCOME} -DLICENSE=${work}/license-page.txt
  -DINSTALL=${work}/install-files.nsh -DFILES=${work}/installed-files.nsh -DOUTFILE=${OUTFILE} ${SCRIPT}
  COMMAND_ERROR_IS_FATAL ANY)

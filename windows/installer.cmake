# Builds the installer (cmake -P, from the `installer` target): installs the
# build into a fresh stage, lists what the uninstaller removes, writes the
# licence page and runs makensis. Given with -D: BUILD_DIR, STAGE, OUTFILE,
# MAKENSIS, MSGGREP, SCRIPT, ICON, WELCOME, VERSION, APP_NAME, APP_ID,
# PUBLISHER, COPYRIGHT, LICENSE, METAINFO, PO_DIR.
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

# The licence page: the calculator's own licence, which stays as written;
# the installer adds what the program includes after it, in its own
# language (LicencesIncluded). The page's box wraps lines at its own width,
# so each paragraph is one line there: the licence's lines are joined within
# its paragraphs.
file(READ ${LICENSE} license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\r" license "${license}")
string(REPLACE "\n" " " license "${license}")
string(REPLACE "\r" "\n\n" license "${license}")
file(WRITE ${work}/license-page.txt "${license}")

# The program's summary in each language, for the uninstall entry's
# Comments: the metainfo's, and its translation in each po/ file.
file(READ ${METAINFO} metainfo)
if(NOT metainfo MATCHES "<summary>([^<]*)</summary>")
  message(FATAL_ERROR "no summary in ${METAINFO}")
endif()
string(REGEX REPLACE "[ \t\n]+" " " summary "${CMAKE_MATCH_1}")
string(STRIP "${summary}" summary)
function(nsis_string text out)
  string(REPLACE "$" "$$" text "${text}")
  string(REPLACE "\"" "$\\\"" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
nsis_string("${summary}" nsis)
set(summaries "!define SUMMARY_en \"${nsis}\"\n")
file(STRINGS ${PO_DIR}/LINGUAS languages REGEX "^[^#]")
foreach(language IN LISTS languages)
  execute_process(COMMAND ${MSGGREP} --no-wrap -K -F -e "${summary}" ${PO_DIR}/${language}.po
    OUTPUT_VARIABLE entry COMMAND_ERROR_IS_FATAL ANY)
  string(FIND "${entry}" "msgid \"${summary}\"\nmsgstr \"" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${language}.po does not translate the summary \"${summary}\"")
  endif()
  string(SUBSTRING "${entry}" ${at} -1 entry)
  string(REGEX MATCH "\nmsgstr \"([^\n]*)\"" translation "${entry}")
  set(translation "${CMAKE_MATCH_1}")
  string(REPLACE "\\\"" "\"" translation "${translation}")
  string(REPLACE "\\\\" "\\" translation "${translation}")
  if(translation STREQUAL "")
    message(FATAL_ERROR "${language}.po does not translate the summary \"${summary}\"")
  endif()
  nsis_string("${translation}" nsis)
  string(APPEND summaries "!define SUMMARY_${language} \"${nsis}\"\n")
endforeach()
file(WRITE ${work}/summaries.nsh "${summaries}")

# The scripts, the translations among them, are UTF-8.
execute_process(COMMAND ${MAKENSIS} -V2 -NOCD -INPUTCHARSET UTF8
  -DVERSION=${VERSION} -DAPP_NAME=${APP_NAME} -DAPP_ID=${APP_ID} -DPUBLISHER=${PUBLISHER}
  -DCOPYRIGHT=${COPYRIGHT} -DICON=${ICON} -DWELCOME=${WELCOME} -DLICENSE=${work}/license-page.txt
  -DSUMMARIES=${work}/summaries.nsh
  -DINSTALL=${work}/install-files.nsh -DFILES=${work}/installed-files.nsh -DOUTFILE=${OUTFILE} ${SCRIPT}
  COMMAND_ERROR_IS_FATAL ANY)

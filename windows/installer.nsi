; The calculator's installer: a 64-bit program, a Start-menu shortcut and an
; entry in Installed apps whose uninstaller removes exactly what was
; installed. Built by the `installer` target (installer.cmake), which defines:
;   VERSION, APP_NAME, APP_ID, PUBLISHER, COPYRIGHT, ICON, WELCOME, LICENSE
;                from CMake
;   SUMMARIES    an include that defines each language's summary of the
;                program (the metainfo's, from po/), SUMMARY_en and so on
;   INSTALL      an include that writes the staged files, folder by folder
;   FILES        an include that deletes the staged files and folders
;   OUTFILE      the installer to write
;
; Two ways to install, each with its own folder, shortcut and entry:
;   just for me                %LOCALAPPDATA%\Programs\Calculator, the user's
;                              Start menu, an entry under HKCU, both named
;                              "Calculator (just for me)" in the installer's
;                              language; no administrator rights needed
;   for all users              Program Files, everyone's Start menu, an entry
;                              under HKLM, named "Calculator"; Windows asks
;                              for administrator rights then, and only then
; The kind is the one given with /AllUsers or /CurrentUser; without either,
; that of the installation the user already has (just for me if there are
; both), else just for me. The wizard preselects that kind and says what
; Install will do to the installation there is: upgrade it, or install
; another beside it, of the other kind. Silent with /S; /D=FOLDER, last,
; sets the folder. An installed version newer than this one is replaced
; only once the user agrees (silently: not, exit code 2).
; The two kinds' entries and shortcuts have names of their own whether or
; not the other kind is there: an elevated copy cannot see other users'
; installations, so names that changed with them could not be kept right.
;
; The uninstaller is silent with /S; the entry's commands run it in its own
; folder (_?=), so that the quiet command's exit code is the removal's, and
; no copy of it is made in the temporary folder. Its own file, which
; Windows keeps while it runs, and the folders go once it has ended
; (RemoveWhenEnded): nothing stays behind, and nothing needs administrator
; rights beyond those that removed the rest.
;
; The installer runs with the user's own rights. For all users, it starts
; itself again with an administrator's rights, silently, to do the writing,
; and waits for it; the finish page's "Run" thus starts the calculator with
; the user's own rights. An installer that was itself started elevated has
; no such rights to hand back (Windows has no documented way), so it offers
; no "Run".
;
; Installing over an existing installation of the same kind removes that
; first with its own uninstaller, wherever it is, so there is one copy and
; one entry per kind; a folder that holds the other kind's installation is
; refused, so one folder holds one installation. A running calculator keeps
; its files: installing or uninstalling then asks for it to be closed, and
; in silent mode changes nothing and ends with exit code 2.
;
; The folders that an installation created (the folder given with /D= and
; any of its parents that did not exist) go with it, each once it is empty.
;
; It speaks the Windows display language where it has it (the texts of
; its own in installer-languages/, one file a language), else English; the
; elevated copy and the uninstaller keep the installer's language.
Target amd64-unicode
; A text missing in one language stops the build.
!pragma warning error 6040
SetCompressor /SOLID lzma
; The same sources make the same installer: no file carries its build time
; (installed files get the time they were installed).
SetDateSave off
; A file that cannot be written fails the installation, never skipped.
AllowSkipFiles off

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "nsDialogs.nsh"
!include "WordFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_ID}"
!define SHORTCUT "$SMPROGRAMS\$Title.lnk"
!define PROGRAM "$INSTDIR\bin\calculator.exe"
; Exit code of an installation or removal that did not happen.
!define FAILED 2

Name "${APP_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
; Sharp on a scaled screen, as the program is: Windows would otherwise
; stretch the wizard's and the uninstaller's bitmap.
ManifestDPIAware true
BrandingText "${APP_NAME} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
; The uninstaller carries the same, so Task Manager names either "setup".
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

Var Mode       ; CurrentUser or AllUsers
Var Elevated   ; 1 when running with an administrator's rights
Var Chosen     ; the folder given with /D=, if any
Var Existing   ; the folder of this kind's existing installation, if any
Var ExistingVersion ; and its version
Var Downgrade  ; 1 once the user agreed to replace a newer version
Var Title      ; the name of this kind's entry and shortcut
Var Owned      ; uninstaller: 1 when the entry of its kind names its folder
Var Created    ; the outermost folder that the installation created
Var Starter    ; elevated uninstaller: the process id of the one that started it
Var Replacing  ; uninstaller: 1 when an installer replaces its installation
Var ModeJustMe
Var ModeAllUsers
Var ModeSays   ; what Install does to the installations there are
Var Relaunched ; 1 in the elevated copy, which never starts another

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WELCOME}"
!define MUI_ABORTWARNING
; The stock text asks to close other programs and speaks of system files:
; this installer replaces none, and asks only for the calculator to be
; closed, when it runs.
!define MUI_WELCOMEPAGE_TEXT "$(WelcomeText)"
!insertmacro MUI_PAGE_WELCOME
; Free licences ask for no agreement: the page informs, and Next goes on;
; its title and texts speak of licences, not of an agreement.
!define MUI_PAGE_HEADER_TEXT "$(LicencesHeader)"
!define MUI_PAGE_HEADER_SUBTEXT "$(LicencesSubheader)"
!define MUI_LICENSEPAGE_TEXT_TOP "$(LicencesTop)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(LicencesBottom)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW LicencesShow
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom ModePage ModePageLeave
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunProgram
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; Each language's summary of the program, for the entry's Comments.
!include "${SUMMARIES}"
; English first: the language of a Windows that speaks none of the others.
!include "${__FILEDIR__}/installer-languages/en.nsh"
!include "${__FILEDIR__}/installer-languages/de.nsh"
!include "${__FILEDIR__}/installer-languages/es.nsh"
!include "${__FILEDIR__}/installer-languages/fr.nsh"
!include "${__FILEDIR__}/installer-languages/it.nsh"
!include "${__FILEDIR__}/installer-languages/ja.nsh"
!include "${__FILEDIR__}/installer-languages/nl.nsh"
!include "${__FILEDIR__}/installer-languages/pl.nsh"
!include "${__FILEDIR__}/installer-languages/pt_BR.nsh"
!include "${__FILEDIR__}/installer-languages/ru.nsh"
!include "${__FILEDIR__}/installer-languages/zh_CN.nsh"

; The name of the entry and the shortcut of the kind in $Mode, in $Title.
; Not in .onInit: the language's texts are those of the language chosen
; only once it has returned.
!macro TITLE
  ${If} $Mode == AllUsers
    StrCpy $Title "${APP_NAME}"
  ${Else}
    StrCpy $Title "$(JustForMeTitle)"
  ${EndIf}
!macroend

; Functions for the installer and the uninstaller alike; DONE names what
; did not happen when they fail (Installed, Removed), in the names of the
; texts that say so.
!macro SHARED UN DONE
  ; The language: the one given with /Language= (by the installer or
  ; uninstaller that started this one), else the one on the stack, if any,
  ; else Windows' choice among those there are, for the display language.
  ; Of a language written for one region only, where its regions differ
  ; (Simplified Chinese, Brazilian Portuguese), Windows would give it to
  ; the other regions too (Traditional Chinese, European Portuguese): they
  ; get English.
  Function ${UN}ChooseLanguage
    Exch $0
    Push $1
    ${${UN}GetParameters} $1
    ClearErrors
    ${${UN}GetOptions} $1 "/Language=" $1
    ${IfNot} ${Errors}
      StrCpy $0 $1
    ${EndIf}
    ${If} $0 != ""
      StrCpy $LANGUAGE $0
    ${Else}
      System::Call 'kernel32::GetUserDefaultUILanguage() i .r1'
      IntOp $0 $1 & 0x3ff ; the primary language
      ${If} $0 = 0x04 ; Chinese
      ${AndIf} $1 <> 0x0804 ; the People's Republic of China
      ${AndIf} $1 <> 0x1004 ; Singapore
        StrCpy $LANGUAGE ${LANG_ENGLISH}
      ${ElseIf} $0 = 0x16 ; Portuguese
      ${AndIf} $1 <> 0x0416 ; Brazil
        StrCpy $LANGUAGE ${LANG_ENGLISH}
      ${EndIf}
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd

  Function ${UN}CheckElevated
    UserInfo::GetAccountType
    Pop $0
    StrCpy $Elevated 0
    ${If} $0 == "Admin"
      StrCpy $Elevated 1
    ${EndIf}
    ${${UN}GetParameters} $0
    ClearErrors
    ${${UN}GetOptions} $0 "/Relaunched" $1
    StrCpy $Relaunched 0
    ${IfNot} ${Errors}
      StrCpy $Relaunched 1
    ${EndIf}
  FunctionEnd

  ; Whether the calculator runs from the folder on the stack: Windows keeps
  ; a running program's file from being opened for writing, whoever started
  ; it. While it runs, the user is asked to close it (silently: not). Leaves
  ; 1 on the stack if it still runs, else 0.
  Function ${UN}Running
    Exch $0
    Push $1
    Push $2
    ${Do}
      ${IfNot} ${FileExists} "$0\bin\calculator.exe"
        StrCpy $1 0
        ${Break}
      ${EndIf}
      System::Call 'kernel32::CreateFileW(w "$0\bin\calculator.exe", i 0x40000000, i 0, p 0, i 3, i 0x80, p 0) p .r1 ?e'
      Pop $2
      ${If} $1 != -1
        System::Call 'kernel32::CloseHandle(p r1)'
        StrCpy $1 0
        ${Break}
      ${EndIf}
      ; Anything else (no right to write there) is left to the writing.
      ${If} $2 != 32 ; ERROR_SHARING_VIOLATION
        StrCpy $1 0
        ${Break}
      ${EndIf}
      StrCpy $1 1
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "$(Running)" /SD IDCANCEL IDRETRY retry
      ${Break}
      retry:
    ${Loop}
    StrCpy $0 $1
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; Starts the program on the stack with an administrator's rights (Windows
  ; asks the user for them) and the parameters under it on the stack, and
  ; waits for it. Leaves its exit code on the stack, or "" if it did not
  ; start (declined).
  Function ${UN}RunElevated
    Exch $3 ; the program
    Exch
    Exch $0 ; its parameters
    Push $1
    Push $2
    ; SHELLEXECUTEINFOW with SEE_MASK_NOCLOSEPROCESS, for the process handle.
    System::Call '*(i 112, i 0x40, p $HWNDPARENT, w "runas", w r3, w r0, p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r1'
    System::Call 'shell32::ShellExecuteExW(p r1) i .r2'
    StrCpy $0 ""
    ${If} $2 != 0
      System::Call '*$1(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r2)'
      System::Call 'kernel32::WaitForSingleObject(p r2, i -1)'
      System::Call 'kernel32::GetExitCodeProcess(p r2, *i .r0)'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    System::Free $1
    Pop $2
    Pop $1
    Exch $0
    Exch
    Pop $3
  FunctionEnd

  ; Removes a folder and then each of its parents up to the outermost
  ; folder that its installation created, each only once it is empty. On
  ; the stack: the folder, then the outermost created folder (taken as the
  ; folder itself if it is not one of its parents).
  Function ${UN}RemoveFolders
    Exch $1 ; the outermost
    Exch
    Exch $0 ; the folder
    Push $2
    StrCpy $2 $0
    ${Do}
      ${IfThen} $2 == $1 ${|} ${Break} ${|}
      ${${UN}GetParent} $2 $2
      ${If} $2 == ""
        StrCpy $1 $0
        ${Break}
      ${EndIf}
    ${Loop}
    ${Do}
      ClearErrors
      RMDir $0
      ${If} ${Errors}
      ${OrIf} $0 == $1
        ${Break}
      ${EndIf}
      ${${UN}GetParent} $0 $0
    ${Loop}
    Pop $2
    Pop $0
    Pop $1
  FunctionEnd

  ; Stops with the message on the stack and the failure's exit code. The
  ; message goes whole to the list of details; the status line, too narrow
  ; for a path, says in short what did not happen.
  Function ${UN}Fail
    Exch $0
    SetDetailsPrint listonly
    DetailPrint "$0"
    SetDetailsPrint textonly
    DetailPrint "$(Not${DONE})"
    SetDetailsPrint both
    MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
    SetErrorLevel ${FAILED}
    Abort
  FunctionEnd

  ; Stops, as Fail does, while the calculator runs from the folder on the
  ; stack (once the user, asked, did not close it).
  Function ${UN}FailIfRunning
    Exch $0
    Push $1
    Push $0
    Call ${UN}Running
    Pop $1
    ${If} $1 == 1
      Push "$(RunningNot${DONE})"
      Call ${UN}Fail
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro SHARED "" Installed
!insertmacro SHARED "un." Removed

; The kind of installation in $Mode sets where things go; the folder is the
; one given with /D=, else the existing installation's, else the default.
Function SetMode
  ${If} $Mode == AllUsers
    SetShellVarContext all
    StrCpy $1 "$PROGRAMFILES64\${APP_NAME}"
  ${Else}
    SetShellVarContext current
    GetKnownFolderPath $1 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; the user's programs
    ${If} $1 == ""
      StrCpy $1 "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $1 "$1\${APP_NAME}"
  ${EndIf}
  ReadRegStr $Existing SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $ExistingVersion SHCTX "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $Chosen != ""
    StrCpy $INSTDIR $Chosen
  ${ElseIf} $Existing != ""
    StrCpy $INSTDIR $Existing
  ${Else}
    StrCpy $INSTDIR $1
  ${EndIf}
FunctionEnd

Function .onInit
  Push ""
  Call ChooseLanguage
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "$(Needs64Bit)" /SD IDOK
    SetErrorLevel ${FAILED}
    Quit
  ${EndIf}
  SetRegView 64
  Call CheckElevated
  StrCpy $Chosen $INSTDIR
  ; The kind asked for; else the kind of the user's installation, the
  ; user's own if there are both (it needs no administrator's rights).
  StrCpy $Mode CurrentUser
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/AllUsers" $1
  ${IfNot} ${Errors}
    StrCpy $Mode AllUsers
  ${Else}
    ClearErrors
    ${GetOptions} $0 "/CurrentUser" $1
    ${If} ${Errors}
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $1 == ""
      ${AndIf} $2 != ""
        StrCpy $Mode AllUsers
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Call SetMode
  ; Asked at once, not after the pages (the section asks again, for the
  ; folder chosen there).
  Push $INSTDIR
  Call Running
  Pop $0
  ${If} $0 == 1
    SetErrorLevel ${FAILED}
    Quit
  ${EndIf}
FunctionEnd

Function ModePage
  !insertmacro MUI_HEADER_TEXT "$(ModeHeader)" "$(ModeSubheader)"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 20u "$(ModeText)"
  Pop $0
  ${NSD_CreateRadioButton} 10u 30u -10u 12u "$(ModeJustMe)"
  Pop $ModeJustMe
  ${NSD_OnClick} $ModeJustMe ModeClicked
  ${NSD_CreateRadioButton} 10u 48u -10u 12u "$(ModeAllUsers)"
  Pop $ModeAllUsers
  ${NSD_OnClick} $ModeAllUsers ModeClicked
  ${NSD_CreateLabel} 0 70u 100% 40u ""
  Pop $ModeSays
  ${If} $Mode == AllUsers
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $ModeJustMe
  ${EndIf}
  Call ModeSay
  nsDialogs::Show
FunctionEnd

Function ModeClicked
  Pop $0
  Call ModeSay
FunctionEnd

; Says, under the choices, what Install does for the kind chosen: upgrade
; the installation of that kind (its version and folder), or install
; beside the other kind's; nothing if there is neither.
Function ModeSay
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    StrCpy $0 "$(UpgradeForAll)"
    ${If} $R2 == ""
      ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
      StrCpy $0 "$(BesideJustForYou)"
    ${EndIf}
  ${Else}
    ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    StrCpy $0 "$(UpgradeJustForYou)"
    ${If} $R2 == ""
      ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
      StrCpy $0 "$(BesideForAll)"
    ${EndIf}
  ${EndIf}
  ${If} $R2 == ""
    StrCpy $0 ""
  ${EndIf}
  ${NSD_SetText} $ModeSays $0
FunctionEnd

; Whether this kind's installation is of a newer version than this Setup's:
; leaves 1 on the stack if it is, else 0.
Function Newer
  Push $0
  StrCpy $0 0
  ${If} $Existing != ""
  ${AndIf} $ExistingVersion != ""
    ${VersionCompare} $ExistingVersion "${VERSION}" $0
    ${If} $0 != 1
      StrCpy $0 0
    ${EndIf}
  ${EndIf}
  Exch $0
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModeAllUsers $0
  StrCpy $Mode CurrentUser
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Mode AllUsers
  ${EndIf}
  Call SetMode
  ; A newer version is replaced by an older one only if the user says so;
  ; else the user stays on this page.
  StrCpy $Downgrade 0
  Call Newer
  Pop $0
  ${If} $0 == 1
    MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 "$(ReplaceNewer)" IDYES replace
    Abort
    replace:
    StrCpy $Downgrade 1
  ${EndIf}
  ; Asked at once, not after the pages (the section asks again, for the
  ; folder chosen there). Cancelled, the question leaves the user on this
  ; page, where the other kind of installation may still be chosen.
  Push $INSTDIR
  Call Running
  Pop $0
  ${If} $0 == 1
    Abort
  ${EndIf}
FunctionEnd

; The licence file holds the licence, which stays as written; what the
; program includes follows it, in the installer's language.
Function LicencesShow
  SendMessage $mui.LicensePage.LicenseText ${WM_GETTEXTLENGTH} 0 0 $0
  SendMessage $mui.LicensePage.LicenseText ${EM_SETREADONLY} 0 0
  SendMessage $mui.LicensePage.LicenseText ${EM_SETSEL} $0 $0
  SendMessage $mui.LicensePage.LicenseText ${EM_REPLACESEL} 0 "STR:$\r$\n$\r$\n$(LicencesIncluded)"
  SendMessage $mui.LicensePage.LicenseText ${EM_SETREADONLY} 1 0
  SendMessage $mui.LicensePage.LicenseText ${EM_SETSEL} 0 0
  SendMessage $mui.LicensePage.LicenseText ${WM_VSCROLL} 6 0 ; SB_TOP
FunctionEnd

Function FinishShow
  ${If} $Elevated == 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

Function RunProgram
  Exec '"${PROGRAM}"'
FunctionEnd

; One folder holds one installation: the other kind's installation in
; $INSTDIR (which one installation's uninstaller would remove, leaving the
; other's entry and shortcut naming nothing). Leaves on the stack the
; sentence that says so, or "" if the folder holds none.
Function OtherKind
  Push $0
  Push $1
  ${If} $Mode == AllUsers
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $1 "$(AlreadyJustForYou)"
  ${Else}
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $1 "$(AlreadyForAllUsers)"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 != $INSTDIR
    StrCpy $1 ""
  ${EndIf}
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd

Function DirectoryLeave
  Call OtherKind
  Pop $0
  ${If} $0 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$0"
    Abort
  ${EndIf}
FunctionEnd

Section "${APP_NAME}"
  ; Nothing changes while the calculator runs from either folder.
  Push $INSTDIR
  Call FailIfRunning
  ${If} $Existing != ""
    Push $Existing
    Call FailIfRunning
  ${EndIf}
  Call OtherKind
  Pop $0
  ${If} $0 != ""
    Push "$(NotInstalled) $0"
    Call Fail
  ${EndIf}
  ; Silently, a newer version stays (the wizard asked on its page; the
  ; elevated copy's starter has asked).
  ${If} $Relaunched != 1
  ${AndIf} $Downgrade != 1
    Call Newer
    Pop $0
    ${If} $0 == 1
      Push "$(KeptNewer)"
      Call Fail
    ${EndIf}
  ${EndIf}

  ${If} $Mode == AllUsers
  ${AndIf} $Elevated != 1
  ${AndIf} $Relaunched != 1
    DetailPrint "$(InstallingForAll)"
    Push '/S /AllUsers /Relaunched /Language=$LANGUAGE /D=$INSTDIR'
    Push $EXEPATH
    Call RunElevated
    Pop $0
    ${If} $0 != 0
      Push "$(NotInstalledForAll)"
      Call Fail
    ${EndIf}
    Return
  ${EndIf}

  ; The uninstaller, told that it is being replaced, leaves itself and the
  ; folders to be removed here: a folder that it removed later, once it
  ; ended, may by then hold this installation.
  ${If} $Existing != ""
  ${AndIf} ${FileExists} "$Existing\uninstall.exe"
    DetailPrint "$(RemovingExisting)"
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "CreatedFolder"
    ExecWait '"$Existing\uninstall.exe" /S /Replacing /Language=$LANGUAGE _?=$Existing' $0
    ${If} $0 != 0
      Push "$(NotInstalledExisting)"
      Call Fail
    ${EndIf}
    Delete "$Existing\uninstall.exe"
    Push $Existing
    Push $1
    Call RemoveFolders
  ${EndIf}

  ; The outermost of $INSTDIR and its parents that is not there yet, for
  ; the uninstaller to remove once empty ($INSTDIR itself if it is there).
  StrCpy $0 $INSTDIR
  StrCpy $Created $INSTDIR
  ${Do}
    ${If} $0 == ""
    ${OrIf} ${FileExists} "$0\*.*"
      ${Break}
    ${EndIf}
    StrCpy $Created $0
    ${GetParent} $0 $0
  ${Loop}

  !include "${INSTALL}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  !insertmacro TITLE
  CreateShortcut "${SHORTCUT}" "${PROGRAM}" "" "${PROGRAM}" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "$Title"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Comments" "$(Comments)"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "${PROGRAM},0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; Run in place (_?=), the uninstaller is the process that a deployment
  ; tool waits for, and its exit code is the removal's; started without,
  ; it hands its work to a copy of itself in the temporary folder and
  ; returns at once.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "CreatedFolder" "$Created"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Language" "$LANGUAGE"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
  ; YYYYMMDD, the day of the installation where the user is.
  System::Call '*(&i2, &i2, &i2, &i2, &i2, &i2, &i2, &i2) p .r1' ; SYSTEMTIME
  System::Call 'kernel32::GetLocalTime(p r1)'
  System::Call '*$1(&i2 .r0, &i2 .r2, &i2, &i2 .r3)'
  System::Free $1
  IntFmt $2 "%02u" $2
  IntFmt $3 "%02u" $3
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallDate" "$0$2$3"
SectionEnd

; The uninstaller's kind is that of the entry naming its folder; an
; uninstaller that no entry names (its installation was replaced) removes
; its files but neither entry nor shortcut, which are another's.
Function un.onInit
  SetRegView 64
  ; Started without _?= (from its folder, by hand), the uninstaller has
  ; copied itself to a folder of its own in the temporary folder and runs
  ; from there: that copy and its folder go once it has ended.
  ${un.GetParent} $EXEDIR $0
  ${If} $0 == $TEMP
  ${AndIf} $EXEDIR != $INSTDIR
    Push $EXEPATH
    Push $EXEDIR
    Push $EXEDIR
    Call un.RemoveWhenEnded
  ${EndIf}
  ${un.GetParameters} $0
  ${un.GetOptions} $0 "/Starter=" $Starter
  ClearErrors
  ${un.GetOptions} $0 "/Replacing" $1
  StrCpy $Replacing 0
  ${IfNot} ${Errors}
    StrCpy $Replacing 1
  ${EndIf}
  Call un.CheckElevated
  StrCpy $Owned 0
  SetShellVarContext current
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ; The language of the installation, as its entry keeps it.
  ${If} $0 == $INSTDIR
    ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "Language"
  ${ElseIf} $1 == $INSTDIR
    ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "Language"
  ${Else}
    StrCpy $2 ""
  ${EndIf}
  Push $2
  Call un.ChooseLanguage
  ${If} $0 == $INSTDIR
    StrCpy $Owned 1
    StrCpy $Mode AllUsers
    SetShellVarContext all
    ${If} $Elevated != 1
    ${AndIf} $Relaunched != 1
      ; All users' files need an administrator's rights: the installation's
      ; uninstaller runs again with them, as this one was started, from its
      ; own folder (which only administrators can write), never from a copy
      ; in the user's temporary folder.
      System::Call 'kernel32::GetCurrentProcessId() i .r2'
      StrCpy $2 "/Relaunched /Starter=$2 /Language=$LANGUAGE _?=$INSTDIR"
      ${If} $Replacing == 1
        StrCpy $2 "/Replacing $2"
      ${EndIf}
      ${If} ${Silent}
        StrCpy $2 "/S $2"
      ${EndIf}
      Push $2
      Push "$INSTDIR\uninstall.exe"
      Call un.RunElevated
      Pop $0
      ${If} $0 == ""
        StrCpy $0 ${FAILED}
      ${EndIf}
      SetErrorLevel $0
      Quit
    ${EndIf}
  ${ElseIf} $1 == $INSTDIR
    StrCpy $Owned 1
    StrCpy $Mode CurrentUser
  ${EndIf}
FunctionEnd

; Folders that the remover removes at most: its command line, with this
; many, stays within the 1024 characters of an NSIS string.
!define REMOVED_FOLDERS 30

; Removes a file and then folders once this process, and the uninstaller
; that started it elevated, if any, have ended: Windows keeps a running
; program's file. On the stack: the file, the folder, then the outermost
; created folder, as for RemoveFolders. The remover is the system's command
; processor, hidden, with this process's rights: no copy of the uninstaller
; runs from a folder the user can write, and none stays behind. It waits
; on a pipe whose writing ends only those processes hold: once they have
; ended it reads the pipe's end, then removes (trying some seconds more,
; as Windows may free an ended program's file a moment later; its command
; line has no loop, and each "if" in parentheses of its own, as Wine's
; command processor reads both so, like Windows'). The paths reach it in
; its environment, so that no character in them is read as its syntax.
Function un.RemoveWhenEnded
  Exch $2 ; the outermost
  Exch
  Exch $1 ; the folder
  Exch 2
  Exch $0 ; the file
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  Push $9
  StrCpy $3 $1
  ${Do}
    ${IfThen} $3 == $2 ${|} ${Break} ${|}
    ${un.GetParent} $3 $3
    ${If} $3 == ""
      StrCpy $2 $1
      ${Break}
    ${EndIf}
  ${Loop}
  System::Call 'kernel32::SetEnvironmentVariableW(w "CALCULATOR_FILE", w r0)'
  StrCpy $4 'set /p ended= & del /f /q "%CALCULATOR_FILE%"'
  ${For} $5 1 3
    StrCpy $4 '$4 & (if exist "%CALCULATOR_FILE%" (ping -n 3 127.0.0.1 >nul & del /f /q "%CALCULATOR_FILE%"))'
  ${Next}
  StrCpy $3 $1
  StrCpy $5 0
  ${Do}
    IntOp $5 $5 + 1
    System::Call 'kernel32::SetEnvironmentVariableW(w "CALCULATOR_FOLDER$5", w r3)'
    StrCpy $4 '$4 & rd "%CALCULATOR_FOLDER$5%"'
    ${If} $3 == $2
    ${OrIf} $5 >= ${REMOVED_FOLDERS}
      ${Break}
    ${EndIf}
    ${un.GetParent} $3 $3
  ${Loop}
  ; The pipe: its reading end inherited by the remover as its input, its
  ; writing end kept here (not inherited), and a copy of it given to the
  ; uninstaller that started this one.
  System::Call '*(i 24, i 0, p 0, i 1, i 0) p .r5' ; SECURITY_ATTRIBUTES, inheritable
  System::Call 'kernel32::CreatePipe(*p .r6, *p .r7, p r5, i 0)'
  System::Free $5
  System::Call 'kernel32::SetHandleInformation(p r7, i 1, i 0)' ; not HANDLE_FLAG_INHERIT
  ${If} $Starter != ""
    System::Call 'kernel32::OpenProcess(i 0x40, i 0, i $Starter) p .r5' ; PROCESS_DUP_HANDLE
    ${If} $5 != 0
      System::Call 'kernel32::DuplicateHandle(p -1, p r7, p r5, *p .r8, i 0, i 0, i 2)' ; DUPLICATE_SAME_ACCESS
      System::Call 'kernel32::CloseHandle(p r5)'
    ${EndIf}
  ${EndIf}
  ; STARTUPINFOW with STARTF_USESTDHANDLES and STARTF_USESHOWWINDOW (hidden),
  ; started with CREATE_NO_WINDOW, in the system folder.
  System::Call '*(i 104, i 0, p 0, p 0, p 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0, i 0x101, &i2 0, &i2 0, i 0, p 0, p r6, p 0, p 0) p .r8'
  System::Call '*(p 0, p 0, i 0, i 0) p .r9'
  System::Call 'kernel32::CreateProcessW(w "$SYSDIR\cmd.exe", w `"$SYSDIR\cmd.exe" /d /q /c $4`, p 0, p 0, i 1, i 0x08000000, p 0, w "$SYSDIR", p r8, p r9) i .r5'
  ${If} $5 != 0
    System::Call '*$9(p .r5, p .r3)'
    System::Call 'kernel32::CloseHandle(p r5)'
    System::Call 'kernel32::CloseHandle(p r3)'
  ${EndIf}
  System::Call 'kernel32::CloseHandle(p r6)'
  System::Free $8
  System::Free $9
  Pop $9
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $0
  Pop $2
  Pop $1
FunctionEnd

; All or nothing, as far as Windows allows: while the calculator runs,
; nothing goes; only what the installer put there goes, so a folder chosen
; by the user that held other files keeps them.
Section "Uninstall"
  ; 1. Whether it runs is asked now, when the removal begins, not when the
  ; uninstaller started: it may have been started since.
  Push $INSTDIR
  Call un.FailIfRunning
  ; 2. The program first: Windows keeps a running program's file, so a
  ; calculator started since the question stops the removal before
  ; anything is gone, and once the file is gone nothing can start it.
  Delete "${PROGRAM}"
  ${If} ${FileExists} "${PROGRAM}"
    Push "$(NotRemovedProgram)"
    Call un.Fail
  ${EndIf}
  StrCpy $Created $INSTDIR
  ${If} $Owned == 1
    ReadRegStr $Created SHCTX "${UNINSTALL_KEY}" "CreatedFolder"
  ${EndIf}

  ; 3. The rest of the files.
  !include "${FILES}"

  ; 4. The uninstaller itself and the folders. Run in its own folder (as
  ; the entry's commands run it) it cannot be deleted while it runs, nor
  ; moved, as it keeps its own file open: they go once it has ended.
  ; The change of working folder says nothing the user needs in the details.
  SetDetailsPrint none
  SetOutPath $TEMP
  SetDetailsPrint lastused
  ${If} $Replacing != 1
    Delete "$INSTDIR\uninstall.exe"
    ${If} ${FileExists} "$INSTDIR\uninstall.exe"
      Push "$INSTDIR\uninstall.exe"
      Push $INSTDIR
      Push $Created
      Call un.RemoveWhenEnded
    ${Else}
      Push $INSTDIR
      Push $Created
      Call un.RemoveFolders
    ${EndIf}
  ${EndIf}

  ; 5. The shortcut and the entry.
  ${If} $Owned == 1
    !insertmacro TITLE
    Delete "${SHORTCUT}"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd

; The installer's own texts in English, the language of a Windows whose
; display language has none of its own here. Each language has a file like
; this one, beside the stock texts of NSIS's Modern UI, which come in that
; language already. $(^Name) and $(^NameDA) are the program's name. To add a
; language: copy this file as LL.nsh (or LL_CC.nsh where regions differ),
; name NSIS's language in MUI_LANGUAGE and in ${LANG_...}, translate each
; text, and include the file in installer.nsi; a missing text stops the build.
; Name keys and address the user as NSIS's stock pages in that language do
; (tests/windows/check-installer-languages, whose table gains the language).
!insertmacro MUI_LANGUAGE "English"

; The welcome page. $_CLICK is the stock "Click Next to continue."
LangString WelcomeText ${LANG_ENGLISH} "Setup will install $(^NameDA) on this computer, for you alone or for everyone who uses it.$\r$\n$\r$\nIf $(^NameDA) is running, close it first. No restart is needed.$\r$\n$\r$\n$_CLICK"

; The licence page's title: the licences are free ones, which ask for no agreement.
LangString LicencesHeader ${LANG_ENGLISH} "Licences"

; Under that title.
LangString LicencesSubheader ${LANG_ENGLISH} "$(^NameDA) is free software. Its licence and those of the software it includes follow."

; Above the licences' text.
LangString LicencesTop ${LANG_ENGLISH} "Press Page Down to see the rest of the licences."

; Below it; licenses is the folder's name, which stays as it is.
LangString LicencesBottom ${LANG_ENGLISH} "$(^NameDA) installs these licences too, in the $\"licenses$\" folder of its installation folder."

; In the licences' box, after the calculator's licence (which stays in English, as written): what the program includes,
; each with its licence and the folder of that licence. Names of software, files and folders stay as they are.
LangString LicencesIncluded ${LANG_ENGLISH} "$(^Name) for Windows includes the following software, whose licences it installs in the $\"licenses$\" folder of its installation folder:$\r$\n$\r$\n- Tcl and Tk 8.6 (BSD-style licence): licenses\tcl8.6, licenses\tk8.6$\r$\n- GNU MP, as the DLL libgmp-10.dll (GNU LGPL v3 or GNU GPL v2): licenses\gmp$\r$\n- GNU MPFR, as the DLL libmpfr-6.dll (GNU LGPL v3): licenses\mpfr4$\r$\n- the GCC runtime libraries (GNU GPL v3 with the GCC Runtime Library Exception): licenses\gcc-runtime$\r$\n- the mingw-w64 runtime, winpthreads included: licenses\mingw-w64$\r$\n$\r$\nThe two DLLs may be replaced with other builds of the same libraries."

; The title of the page that chooses for whom to install.
LangString ModeHeader ${LANG_ENGLISH} "Choose Users"

; Under that title.
LangString ModeSubheader ${LANG_ENGLISH} "Choose for whom to install $(^NameDA)."

; On that page, above the two choices; $(^ClickNext) is the stock "Click Next to continue."
LangString ModeText ${LANG_ENGLISH} "Install $(^NameDA) only for yourself, or for everyone who uses this computer. $(^ClickNext)"

; The first choice.
LangString ModeJustMe ${LANG_ENGLISH} "Just for me (no administrator rights needed)"

; The second choice.
LangString ModeAllUsers ${LANG_ENGLISH} "For all users of this computer (needs administrator rights)"

; Under the choices, with the first chosen, when the calculator is installed just for the user: $R1 is its version,
; $R2 its folder.
LangString UpgradeJustForYou ${LANG_ENGLISH} "$(^Name) $R1 is installed just for you in $R2. Setup will upgrade it."

; The same, with the second chosen, when it is installed for all users.
LangString UpgradeForAll ${LANG_ENGLISH} "$(^Name) $R1 is installed for all users in $R2. Setup will upgrade it."

; With the first chosen, when it is installed for all users only (version $R1, folder $R2).
LangString BesideForAll ${LANG_ENGLISH} "$(^Name) $R1 is installed for all users in $R2. Setup will install a second copy beside it, just for you."

; With the second chosen, when it is installed just for the user only (version $R1, folder $R2).
LangString BesideJustForYou ${LANG_ENGLISH} "$(^Name) $R1 is installed just for you in $R2. Setup will install a second copy beside it, for all users."

; The name of the Start-menu shortcut and of the entry in Installed apps of an installation just for the user (one
; for all users is named $(^Name) alone).
LangString JustForMeTitle ${LANG_ENGLISH} "$(^Name) (just for me)"

; In Installed apps, the entry's comment: the metainfo's summary, translated in po/.
LangString Comments ${LANG_ENGLISH} "${SUMMARY_en}"

; When the installation of the kind chosen, in folder $Existing, has version $ExistingVersion, newer than this
; Setup's ${VERSION}; Yes replaces it.
LangString ReplaceNewer ${LANG_ENGLISH} "$(^Name) $ExistingVersion, a newer version than this Setup's, is installed in $Existing. Replace it with version ${VERSION}?"

; When that newer version stays (silently, or No).
LangString KeptNewer ${LANG_ENGLISH} "$(^Name) was not installed: $(^Name) $ExistingVersion, a newer version, is installed in $Existing."

; On a 32-bit Windows, before anything else.
LangString Needs64Bit ${LANG_ENGLISH} "$(^Name) needs 64-bit Windows."

; While the calculator runs from folder $0; Retry is the box's button, as Windows names it in its language.
LangString Running ${LANG_ENGLISH} "$(^Name) is running from $0. Close it, then choose Retry."

; In short on the status line, while the box that says why is up; and before a sentence that says why.
LangString NotInstalled ${LANG_ENGLISH} "$(^Name) was not installed."

; The same, for the uninstaller.
LangString NotRemoved ${LANG_ENGLISH} "$(^Name) was not removed."

; When the calculator keeps running from folder $0.
LangString RunningNotInstalled ${LANG_ENGLISH} "$(^Name) was not installed: it is running from $0."

; The same, for the uninstaller.
LangString RunningNotRemoved ${LANG_ENGLISH} "$(^Name) was not removed: it is running from $0."

; When installing for all users into folder $INSTDIR, which holds an installation just for the user.
LangString AlreadyJustForYou ${LANG_ENGLISH} "$(^Name) is already installed just for you in $INSTDIR. Choose another folder, or remove that installation first."

; The other way round.
LangString AlreadyForAllUsers ${LANG_ENGLISH} "$(^Name) is already installed for all users in $INSTDIR. Choose another folder, or remove that installation first."

; In the details while the copy with administrator rights installs.
LangString InstallingForAll ${LANG_ENGLISH} "Installing for all users, with administrator rights"

; When those rights were declined, or that copy ended with exit code $0.
LangString NotInstalledForAll ${LANG_ENGLISH} "$(^Name) was not installed for all users (administrator rights declined, or exit code $0)."

; In the details while the installation in folder $Existing is removed, to be replaced.
LangString RemovingExisting ${LANG_ENGLISH} "Removing the installation in $Existing"

; When that failed, with exit code $0.
LangString NotInstalledExisting ${LANG_ENGLISH} "$(^Name) was not installed: the installation in $Existing could not be removed (exit code $0)."

; When the program's file cannot be deleted (it was started again meanwhile).
LangString NotRemovedProgram ${LANG_ENGLISH} "$(^Name) was not removed: $INSTDIR\bin\calculator.exe cannot be deleted. Close $(^Name), then try again."

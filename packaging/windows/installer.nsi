; The installer of Mirelo Log Editor for Windows: per user, without
; administrator rights, into %LOCALAPPDATA%\Programs. It adds a Start menu
; entry and offers the window under "Open with" for .txt files without taking
; the default away from the program that has it; the uninstaller takes all
; of it away again. Built by scripts/build-windows.sh:
;   makensis -DVERSION=1.0.0.0 -DBINDIR=<folder with the .exe files>
;            -DARTDIR=<resources folder> -DOUTFILE=<setup.exe>
;            [-DEDITOR] [-DHOMEPAGE=<url>] installer.nsi
; EDITOR: the window (mirelo-log-editor.exe) is there to install; without it
; only the converter is installed, with no Start menu or "Open with" entry.
; HOMEPAGE: the project's page, for the uninstall entry's links; without it
; they point to the installed README.txt.
; The converter is reachable by name from Run and `start` (App Paths); an
; optional part, off by default (on with /ADDTOPATH on the command line),
; adds the folder to the user's PATH for the command prompt.
Unicode true
; 64-bit, as the programs are (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; No copyright line in the version record, as in the programs' own.
!pragma warning disable 9100

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define APP_NAME "Mirelo Log Editor"
!define APP_KEY "MireloLogEditor"
!define EDITOR_EXE "mirelo-log-editor.exe"
!define CONVERT_EXE "mirelo-log-convert.exe"
!define PROG_ID "MireloLogEditor.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_KEY}"
!define CLASSES "Software\Classes"
!define APP_PATHS "Software\Microsoft\Windows\CurrentVersion\App Paths\${CONVERT_EXE}"
!define PUBLISHER "The Mirelo Log Editor developers"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1041 "FileDescription" "${APP_NAME} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"

!define MUI_ABORTWARNING
; The programs' own icon, and a header with the window's Japanese name.
!define MUI_ICON "${ARTDIR}\icon.ico"
!define MUI_UNICON "${ARTDIR}\icon.ico"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_BITMAP "${ARTDIR}\installer-header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "${ARTDIR}\installer-header.bmp"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef EDITOR
  !define MUI_FINISHPAGE_RUN "$INSTDIR\${EDITOR_EXE}"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section "本体 (必須)" SecMain
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${BINDIR}\${CONVERT_EXE}"
  File "${BINDIR}\README.txt"
  File "${BINDIR}\LICENSE.txt"
  ; "mirelo-log-convert" from Run (Win+R) and `start`, as README.txt says.
  WriteRegStr HKCU "${APP_PATHS}" "" "$INSTDIR\${CONVERT_EXE}"
  WriteRegStr HKCU "${APP_PATHS}" "Path" "$INSTDIR"
!ifdef EDITOR
  File "${BINDIR}\${EDITOR_EXE}"
  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${EDITOR_EXE}"

  ; "Open with": the application itself, and a file type that .txt lists
  ; among the ones it may be opened as. The default of .txt is not touched.
  WriteRegStr HKCU "${CLASSES}\Applications\${EDITOR_EXE}" "FriendlyAppName" "${APP_NAME}"
  WriteRegStr HKCU "${CLASSES}\Applications\${EDITOR_EXE}\SupportedTypes" ".txt" ""
  WriteRegStr HKCU "${CLASSES}\Applications\${EDITOR_EXE}\shell\open\command" "" '"$INSTDIR\${EDITOR_EXE}" "%1"'
  WriteRegStr HKCU "${CLASSES}\${PROG_ID}" "" "Mirelo のログ"
  WriteRegStr HKCU "${CLASSES}\${PROG_ID}\DefaultIcon" "" "$INSTDIR\${EDITOR_EXE},0"
  WriteRegStr HKCU "${CLASSES}\${PROG_ID}\shell\open\command" "" '"$INSTDIR\${EDITOR_EXE}" "%1"'
  WriteRegStr HKCU "${CLASSES}\.txt\OpenWithProgids" "${PROG_ID}" ""
  WriteRegStr HKCU "${CLASSES}\.txt\OpenWithList\${EDITOR_EXE}" "" ""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EDITOR_EXE},0"
!endif

  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
!ifdef HOMEPAGE
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "${HOMEPAGE}"
!else
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "$INSTDIR\README.txt"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\README.txt"
!endif
  ; In KiB, as Settings shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The folder on the user's PATH, for typing the converter's name at a
; command prompt (a new one: those open keep their PATH).
Section /o "コマンドライン版を PATH に追加する" SecPath
  ReadRegStr $0 HKCU "Environment" "Path"
  StrCmp $0 "" 0 +3
    WriteRegExpandStr HKCU "Environment" "Path" "$INSTDIR"
    Goto announced
  ClearErrors
  ${WordFind} ";$0;" ";$INSTDIR;" "E+1{" $1
  IfErrors 0 announced
    WriteRegExpandStr HKCU "Environment" "Path" "$0;$INSTDIR"
  announced:
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
SectionEnd

LangString DESC_SecMain ${LANG_JAPANESE} "ウィンドウ版とコマンドライン版、説明とライセンス"
LangString DESC_SecPath ${LANG_JAPANESE} "コマンド プロンプトで mirelo-log-convert と打つだけで使えるようにします"
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecMain} $(DESC_SecMain)
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(DESC_SecPath)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; /ADDTOPATH chooses the PATH part, for a silent install (/S).
Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ADDTOPATH" $1
  IfErrors +2
    SectionSetFlags ${SecPath} ${SF_SELECTED}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\${EDITOR_EXE}"
  Delete "$INSTDIR\${CONVERT_EXE}"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The folder of per-user programs goes too when nothing else is in it.
  RMDir "$LOCALAPPDATA\Programs"
  Delete "$SMPROGRAMS\${APP_NAME}.lnk"

  DeleteRegKey HKCU "${CLASSES}\Applications\${EDITOR_EXE}"
  DeleteRegKey HKCU "${CLASSES}\${PROG_ID}"
  DeleteRegValue HKCU "${CLASSES}\.txt\OpenWithProgids" "${PROG_ID}"
  DeleteRegKey HKCU "${CLASSES}\.txt\OpenWithList\${EDITOR_EXE}"
  ; Keys that only this program's entries were in.
  DeleteRegKey /ifempty HKCU "${CLASSES}\.txt\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.txt\OpenWithList"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.txt"
  DeleteRegKey /ifempty HKCU "${CLASSES}\Applications"
  DeleteRegKey /ifempty HKCU "${CLASSES}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${APP_PATHS}"
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\App Paths"
  ; The folder leaves the user's PATH, which goes when nothing else is on it.
  ReadRegStr $0 HKCU "Environment" "Path"
  StrCmp $0 "" path_done
  ${un.WordReplace} ";$0;" ";$INSTDIR;" ";" "+" $1
  StrCmp $1 ";$0;" path_done
  StrCpy $1 $1 "" 1
  StrCpy $1 $1 -1
  StrCmp $1 "" 0 +3
    DeleteRegValue HKCU "Environment" "Path"
    Goto path_told
  WriteRegExpandStr HKCU "Environment" "Path" "$1"
  path_told:
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  path_done:
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"

  ; This copy of the uninstaller runs from a folder of its own in %TEMP%:
  ; both go now or, while the copy runs, at the next start of the system.
  StrCmp "$EXEDIR" "$INSTDIR" done
  Delete /REBOOTOK "$EXEPATH"
  RMDir /REBOOTOK "$EXEDIR"
  done:
SectionEnd

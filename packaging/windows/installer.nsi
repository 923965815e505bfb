; The installer of Mirelo Log Editor for Windows: per user, without
; administrator rights, into %LOCALAPPDATA%\Programs. It adds a Start menu
; entry and offers the window under "Open with" for .txt files without taking
; the default away from the program that has it; the uninstaller takes all
; of it away again. Built by scripts/build-windows.sh:
;   makensis -DVERSION=1.0.0.0 -DBINDIR=<folder with the .exe files>
;            -DOUTFILE=<setup.exe> [-DEDITOR] installer.nsi
; EDITOR: the window (mirelo-log-editor.exe) is there to install; without it
; only the converter is installed, with no Start menu or "Open with" entry.
Unicode true
; 64-bit, as the programs are (and Wine without its 32-bit half runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; No copyright line in the version record, as in the programs' own.
!pragma warning disable 9100

!include "MUI2.nsh"

!define APP_NAME "Mirelo Log Editor"
!define APP_KEY "MireloLogEditor"
!define EDITOR_EXE "mirelo-log-editor.exe"
!define CONVERT_EXE "mirelo-log-convert.exe"
!define PROG_ID "MireloLogEditor.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_KEY}"
!define CLASSES "Software\Classes"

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
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!ifdef EDITOR
  !define MUI_FINISHPAGE_RUN "$INSTDIR\${EDITOR_EXE}"
!endif
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${BINDIR}\${CONVERT_EXE}"
  File "${BINDIR}\README.txt"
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
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\${EDITOR_EXE}"
  Delete "$INSTDIR\${CONVERT_EXE}"
  Delete "$INSTDIR\README.txt"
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
  DeleteRegKey /ifempty HKCU "Software\Microsoft\Windows\CurrentVersion\Uninstall"

  ; This copy of the uninstaller runs from a folder of its own in %TEMP%:
  ; both go now or, while the copy runs, at the next start of the system.
  StrCmp "$EXEDIR" "$INSTDIR" done
  Delete /REBOOTOK "$EXEPATH"
  RMDir /REBOOTOK "$EXEDIR"
  done:
SectionEnd

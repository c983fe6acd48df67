; The Windows installer: the VST3 where every host looks, the stand-alone app and the renderer in
; the program folder, and an uninstaller, listed in Add/Remove Programs, that takes away exactly
; what was installed. Made by the build (makensis), which defines VERSION, OUTFILE, LICENCE,
; FONT_LICENCE, VST3_MODULE, APP and RENDERER, ICON where it has the app's icon,
; FACTORY_PRESETS_NSH where it has the factory preset files, and MODULE_INFO where it has the
; VST3 bundle's moduleinfo.json.
; A 64-bit installer: Orvalis is 64-bit only, and a 32-bit Windows refuses to start it at all.
Target amd64-unicode
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvalis"
!define VST3_BUNDLE "$COMMONFILES64\VST3\Orvalis.vst3"
!define DEFAULT_FOLDER "$PROGRAMFILES64\Hollowmere\Orvalis"
!define UNINSTALLER "Uninstall Orvalis.exe"

Name "Orvalis ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "${DEFAULT_FOLDER}"
; An upgrade goes where the last install went, unless /D= names a folder, the default one included.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
ShowInstDetails show
BrandingText "Hollowmere Orvalis ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey "CompanyName" "Hollowmere"
VIAddVersionKey "ProductName" "Orvalis"
VIAddVersionKey "FileDescription" "Orvalis installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "2026 Hollowmere"

!define MUI_COMPONENTSPAGE_NODESC
!ifdef ICON
    !define MUI_ICON "${ICON}"
    !define MUI_UNICON "${ICON}"
!endif
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
    SetRegView 64
    ; Never a downgrade unasked: a silent one is refused.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} $0 "${VERSION}" $1
        ${If} $1 == 1
            ${If} ${Silent}
            ${OrIfNot} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION "Orvalis $0, a newer version, is installed.$\n$\nReplace it with the older ${VERSION}?" IDYES`
                SetErrorLevel 3
                Quit
            ${EndIf}
        ${EndIf}
    ${EndIf}
FunctionEnd

; An install to another folder moves the installed copy: the earlier one goes first, by its own
; uninstaller, so that no copy is left whose uninstaller would take away the shared files.
Section "-Earlier copy"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $0 != $INSTDIR
    ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
        DetailPrint "Removing the earlier copy in $0"
        ; Run where it lies (_?=), so that its exit code is its own and it waits.
        ClearErrors
        ExecWait '"$0\${UNINSTALLER}" /S _?=$0' $1
        ${If} ${Errors}
        ${OrIf} $1 != 0
        ${OrIf} ${FileExists} "$0\Orvalis.exe"
        ${OrIf} ${FileExists} "$0\orvalis-render.exe"
            SetErrorLevel 4
            MessageBox MB_ICONSTOP "The copy of Orvalis in $0 could not be removed: close Orvalis and try again." /SD IDOK
            Abort
        ${EndIf}
        Delete "$0\${UNINSTALLER}"
        RMDir "$0"
        ${If} $0 == "${DEFAULT_FOLDER}"
            RMDir "$PROGRAMFILES64\Hollowmere"
        ${EndIf}
    ${EndIf}
SectionEnd

Section "VST3 plug-in" SectionVst3
    SetOutPath "${VST3_BUNDLE}\Contents\x86_64-win"
    File "${VST3_MODULE}"
    SetOutPath "${VST3_BUNDLE}\Contents\Resources"
    File "/oname=Syncopate-LICENSE.txt" "${FONT_LICENCE}"
!ifdef MODULE_INFO
    File "/oname=moduleinfo.json" "${MODULE_INFO}"
!endif
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Vst3Installed" 1
SectionEnd

Section "Stand-alone app" SectionApp
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${APP}"
    CreateShortcut "$SMPROGRAMS\Orvalis.lnk" "$INSTDIR\Orvalis.exe"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AppInstalled" 1
SectionEnd

!ifdef FACTORY_PRESETS_NSH
!include "${FACTORY_PRESETS_NSH}"
; The shared preset folder hosts browse for a maker's own presets; a user's are in Documents.
!define FACTORY_PRESETS "$APPDATA\VST3 Presets\Hollowmere\Orvalis"
Section "Factory programs as preset files" SectionPresets
    SetShellVarContext all
    SetOutPath "${FACTORY_PRESETS}"
    !insertmacro InstallFactoryPresets
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "PresetsInstalled" 1
SectionEnd
!endif

Section "Offline renderer (orvalis-render)" SectionRenderer
    SetOutPath "$INSTDIR"
    File "${RENDERER}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "RendererInstalled" 1
SectionEnd

Section "-Uninstaller"
    SetOutPath "$INSTDIR"
    File "/oname=GPL-3.txt" "${LICENCE}"
    File "/oname=Syncopate-LICENSE.txt" "${FONT_LICENCE}"
    WriteUninstaller "$INSTDIR\${UNINSTALLER}"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Orvalis"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Hollowmere"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ; The uninstaller wears the panel's icon too, and is there whichever components were chosen.
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${UNINSTALLER},0"
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${GetSize} "${VST3_BUNDLE}" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Whether this uninstaller's folder is the one Add/Remove Programs lists: only then are the entry,
; the VST3 and the shortcut its own. A copy left elsewhere removes its own folder's files only.
Var Owner

; Windows keeps a running program's file, and a plug-in loaded by a host, from being written or
; removed: the first such file goes to $R0.
!macro FindInUse file
    ${If} $R0 == ""
    ${AndIf} ${FileExists} "${file}"
        ClearErrors
        FileOpen $R1 "${file}" a
        ${If} ${Errors}
            StrCpy $R0 "${file}"
        ${Else}
            FileClose $R1
        ${EndIf}
    ${EndIf}
!macroend

Function un.FindInUse
    StrCpy $R0 ""
    !insertmacro FindInUse "$INSTDIR\Orvalis.exe"
    !insertmacro FindInUse "$INSTDIR\orvalis-render.exe"
    ${If} $Owner == 1
        !insertmacro FindInUse "${VST3_BUNDLE}\Contents\x86_64-win\Orvalis.vst3"
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $Owner 0
    ${If} $0 == $INSTDIR
        StrCpy $Owner 1
    ${EndIf}
    ; Nothing goes while Orvalis runs: a silent uninstall fails and leaves it all installed.
    ${Do}
        Call un.FindInUse
        ${If} $R0 == ""
            ${Break}
        ${EndIf}
        ${If} ${Silent}
        ${OrIfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Orvalis is in use ($R0).$\n$\nClose Orvalis, and any host with the plug-in loaded, then retry." IDRETRY`
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${Loop}
FunctionEnd

; Only the files this installer put there, each by name: a preset or a file the user left beside
; them keeps its folder, since a folder goes only once it is empty.
Section "Uninstall"
    SetShellVarContext all
    ; The programs first: one started since the check keeps the rest, the entry and the uninstaller.
    Delete "$INSTDIR\Orvalis.exe"
    Delete "$INSTDIR\orvalis-render.exe"
    ${If} ${FileExists} "$INSTDIR\Orvalis.exe"
    ${OrIf} ${FileExists} "$INSTDIR\orvalis-render.exe"
        SetErrorLevel 2
        MessageBox MB_ICONSTOP "Orvalis is in use: close it, then uninstall again." /SD IDOK
        Abort
    ${EndIf}
    ${If} $Owner == 1
        Call un.RemoveShared
    ${EndIf}
    Delete "$INSTDIR\GPL-3.txt"
    Delete "$INSTDIR\Syncopate-LICENSE.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ${If} $INSTDIR == "${DEFAULT_FOLDER}"
        RMDir "$PROGRAMFILES64\Hollowmere"
    ${EndIf}
    ${If} $Owner == 1
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${EndIf}
SectionEnd

Function un.RemoveShared
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Vst3Installed"
    ${If} $0 == 1
        Delete "${VST3_BUNDLE}\Contents\x86_64-win\Orvalis.vst3"
        Delete "${VST3_BUNDLE}\Contents\Resources\Syncopate-LICENSE.txt"
        Delete "${VST3_BUNDLE}\Contents\Resources\moduleinfo.json"
        RMDir "${VST3_BUNDLE}\Contents\x86_64-win"
        RMDir "${VST3_BUNDLE}\Contents\Resources"
        RMDir "${VST3_BUNDLE}\Contents"
        RMDir "${VST3_BUNDLE}"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AppInstalled"
    ${If} $0 == 1
        Delete "$SMPROGRAMS\Orvalis.lnk"
    ${EndIf}
!ifdef FACTORY_PRESETS_NSH
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "PresetsInstalled"
    ${If} $0 == 1
        !insertmacro RemoveFactoryPresets
        RMDir "${FACTORY_PRESETS}"
        RMDir "$APPDATA\VST3 Presets\Hollowmere"
        RMDir "$APPDATA\VST3 Presets"
    ${EndIf}
!endif
FunctionEnd

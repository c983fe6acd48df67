; The Windows installer: the VST3 where every host looks, the stand-alone app and the renderer in
; the program folder, and an uninstaller, listed in Add/Remove Programs, that takes away exactly
; what was installed. Made by the build (makensis), which defines VERSION, OUTFILE, LICENCE,
; FONT_LICENCE, VST3_MODULE, APP and RENDERER, and ICON where it has the app's icon.
; A 64-bit installer: Orvalis is 64-bit only, and a 32-bit Windows refuses to start it at all.
Target amd64-unicode
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvalis"
!define VST3_BUNDLE "$COMMONFILES64\VST3\Orvalis.vst3"
!define DEFAULT_FOLDER "$PROGRAMFILES64\Hollowmere\Orvalis"
!define UNINSTALLER "Uninstall Orvalis.exe"

Name "Orvalis ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "${DEFAULT_FOLDER}"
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
    ; An upgrade goes where the last install went, unless /D= names another folder.
    ${If} $INSTDIR == "${DEFAULT_FOLDER}"
        ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
        ${If} $0 != ""
            StrCpy $INSTDIR $0
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "VST3 plug-in" SectionVst3
    SetOutPath "${VST3_BUNDLE}\Contents\x86_64-win"
    File "${VST3_MODULE}"
    SetOutPath "${VST3_BUNDLE}\Contents\Resources"
    File "/oname=Syncopate-LICENSE.txt" "${FONT_LICENCE}"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Vst3Installed" 1
SectionEnd

Section "Stand-alone app" SectionApp
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "${APP}"
    CreateShortcut "$SMPROGRAMS\Orvalis.lnk" "$INSTDIR\Orvalis.exe"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AppInstalled" 1
SectionEnd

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

Function un.onInit
    SetRegView 64
FunctionEnd

; Only the files this installer put there, each by name: a preset or a file the user left beside
; them keeps its folder, since a folder goes only once it is empty.
Section "Uninstall"
    SetShellVarContext all
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Vst3Installed"
    ${If} $0 == 1
        Delete "${VST3_BUNDLE}\Contents\x86_64-win\Orvalis.vst3"
        Delete "${VST3_BUNDLE}\Contents\Resources\Syncopate-LICENSE.txt"
        RMDir "${VST3_BUNDLE}\Contents\x86_64-win"
        RMDir "${VST3_BUNDLE}\Contents\Resources"
        RMDir "${VST3_BUNDLE}\Contents"
        RMDir "${VST3_BUNDLE}"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AppInstalled"
    ${If} $0 == 1
        Delete "$INSTDIR\Orvalis.exe"
        Delete "$SMPROGRAMS\Orvalis.lnk"
    ${EndIf}
    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "RendererInstalled"
    ${If} $0 == 1
        Delete "$INSTDIR\orvalis-render.exe"
    ${EndIf}
    Delete "$INSTDIR\GPL-3.txt"
    Delete "$INSTDIR\Syncopate-LICENSE.txt"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ${If} $INSTDIR == "${DEFAULT_FOLDER}"
        RMDir "$PROGRAMFILES64\Hollowmere"
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

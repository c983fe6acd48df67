# What a Windows user and host see of the built binaries, read from the files themselves.
find_program(ORVALIS_WINDRES NAMES ${CMAKE_RC_COMPILER} x86_64-w64-mingw32-windres REQUIRED)
if(ORVALIS_WINDOWS_ICO)
    find_program(ORVALIS_WRESTOOL wrestool REQUIRED)
    find_program(ORVALIS_ICOTOOL icotool REQUIRED)
endif()

set(check_binary ${CMAKE_CURRENT_SOURCE_DIR}/windows/CheckBinary.cmake)
# clang-format off
set(binaries
    # name       file                                 its FileDescription   shows the panel's icon
    VST3         "$<TARGET_FILE:Orvalis_VST3>"        "Orvalis"             NO
    Standalone   "$<TARGET_FILE:Orvalis_Standalone>"  "Orvalis"             YES
    Renderer     "$<TARGET_FILE:orvalis-render>"      "Orvalis renderer"    NO
    Installer    "${ORVALIS_WINDOWS_SETUP}"           "Orvalis installer"   YES)
# clang-format on
while(binaries)
    list(POP_FRONT binaries name file description icon)
    set(check ${CMAKE_COMMAND} -DBINARY=${file} -DOBJDUMP=${CMAKE_OBJDUMP} -DWINDRES=${ORVALIS_WINDRES})
    add_test(NAME WindowsBinary.${name}.ImportsOnlyWindowsOwnDlls COMMAND ${check} -DCHECK=imports -P ${check_binary})
    add_test(NAME WindowsBinary.${name}.CarriesTheVersionResource
        COMMAND ${check} -DCHECK=version
            "-DVALUES=CompanyName=Hollowmere|FileDescription=${description}|ProductName=Orvalis|FileVersion=${PROJECT_VERSION}|ProductVersion=${PROJECT_VERSION}"
            -P ${check_binary})
    # Where the build was given the panel's icon.
    if(icon AND ORVALIS_WINDOWS_ICO)
        add_test(NAME WindowsBinary.${name}.ShowsThePanelsIcon
            COMMAND ${check} -DCHECK=icon -DICON=${ORVALIS_WINDOWS_ICO} -DWRESTOOL=${ORVALIS_WRESTOOL}
                -DICOTOOL=${ORVALIS_ICOTOOL} -P ${check_binary})
    endif()
endwhile()
add_test(NAME WindowsBinary.VST3.ExportsTheModuleEntryPoints
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:Orvalis_VST3> -DOBJDUMP=${CMAKE_OBJDUMP} -DCHECK=exports
        "-DNAMES=GetPluginFactory|InitDll|ExitDll" -P ${check_binary})

# The bundle's moduleinfo.json is the Linux build's: the Windows build of the same tool, run on the
# Windows module, must write it byte for byte.
if(ORVALIS_WINDOWS_MODULE_INFO AND CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME WindowsBinary.VST3.ModuleInfoIsWhatTheWindowsModuleSays
        COMMAND ${CMAKE_COMMAND} "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}" -DTOOL=$<TARGET_FILE:orvalis-moduleinfo>
            "-DBUNDLE=${CMAKE_BINARY_DIR}/Orvalis_artefacts/$<CONFIG>/VST3/Orvalis.vst3" "-DROOT=${ORVALIS_TEST_ROOT}"
            "-DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/moduleinfo-from-windows.json" -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/ModuleInfo.cmake)
endif()

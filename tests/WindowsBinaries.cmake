# What a Windows user and host see of the built binaries, read from the files themselves.
find_program(ORVALIS_WINDRES NAMES ${CMAKE_RC_COMPILER} x86_64-w64-mingw32-windres REQUIRED)

set(binaries
    VST3 "$<TARGET_FILE:Orvalis_VST3>" "Orvalis"
    Standalone "$<TARGET_FILE:Orvalis_Standalone>" "Orvalis"
    Renderer "$<TARGET_FILE:orvalis-render>" "Orvalis renderer")
while(binaries)
    list(POP_FRONT binaries name file description)
    set(check ${CMAKE_COMMAND} -DBINARY=${file} -DOBJDUMP=${CMAKE_OBJDUMP} -DWINDRES=${ORVALIS_WINDRES})
    add_test(NAME WindowsBinary.${name}.ImportsOnlyWindowsOwnDlls
        COMMAND ${check} -DCHECK=imports -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/CheckBinary.cmake)
    add_test(NAME WindowsBinary.${name}.CarriesTheVersionResource
        COMMAND ${check} -DCHECK=version
            "-DVALUES=CompanyName=Hollowmere|FileDescription=${description}|ProductName=Orvalis|FileVersion=${PROJECT_VERSION}|ProductVersion=${PROJECT_VERSION}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/CheckBinary.cmake)
endwhile()
add_test(NAME WindowsBinary.Installer.CarriesTheVersionResource
    COMMAND ${CMAKE_COMMAND} -DBINARY=${ORVALIS_WINDOWS_SETUP} -DCHECK=version -DWINDRES=${ORVALIS_WINDRES}
        "-DVALUES=CompanyName=Hollowmere|FileDescription=Orvalis installer|ProductName=Orvalis|FileVersion=${PROJECT_VERSION}|ProductVersion=${PROJECT_VERSION}"
        -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/CheckBinary.cmake)
add_test(NAME WindowsBinary.VST3.ExportsTheModuleEntryPoints
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:Orvalis_VST3> -DOBJDUMP=${CMAKE_OBJDUMP} -DCHECK=exports
        "-DNAMES=GetPluginFactory|InitDll|ExitDll" -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/CheckBinary.cmake)

# The app and the installer show the panel's own icon, where the build was given it.
if(ORVALIS_WINDOWS_ICO)
    find_program(ORVALIS_WRESTOOL wrestool REQUIRED)
    find_program(ORVALIS_ICOTOOL icotool REQUIRED)
    foreach(binary "$<TARGET_FILE:Orvalis_Standalone>" "${ORVALIS_WINDOWS_SETUP}")
        if(binary MATCHES "setup")
            set(name Installer)
        else()
            set(name Standalone)
        endif()
        add_test(NAME WindowsBinary.${name}.ShowsThePanelsIcon
            COMMAND ${CMAKE_COMMAND} -DBINARY=${binary} -DCHECK=icon -DICON=${ORVALIS_WINDOWS_ICO}
                -DWRESTOOL=${ORVALIS_WRESTOOL} -DICOTOOL=${ORVALIS_ICOTOOL}
                -P ${CMAKE_CURRENT_SOURCE_DIR}/windows/CheckBinary.cmake)
    endforeach()
endif()

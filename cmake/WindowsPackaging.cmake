# The Windows installer (NSIS, from Debian's makensis) and the portable zip, made from the built
# programs: target orvalis_windows_packages (scripts/build-windows.sh builds it).
find_program(ORVALIS_MAKENSIS makensis REQUIRED)
set(ORVALIS_GPL_TEXT /usr/share/common-licenses/GPL-3 CACHE FILEPATH "The GNU GPL version 3's text, for the installer")

set(_name "Orvalis-${PROJECT_VERSION}-win64")
set(ORVALIS_WINDOWS_SETUP "${CMAKE_BINARY_DIR}/${_name}-setup.exe")
set(ORVALIS_WINDOWS_ZIP "${CMAKE_BINARY_DIR}/${_name}.zip")
set(_nsi "${PROJECT_SOURCE_DIR}/packaging/windows/Orvalis.nsi")
set(_programs Orvalis_VST3 Orvalis_Standalone orvalis-render)
# The installer and its uninstaller wear the app's icon, where the build has one.
set(_icon)
if(ORVALIS_WINDOWS_ICO)
    set(_icon "-DICON=${ORVALIS_WINDOWS_ICO}")
endif()

# The factory programs as preset files, written by this system's build of the preset tool (the
# files are the same on every system), for hosts that browse the shared preset folder.
set(ORVALIS_WINDOWS_FACTORY_PRESETS "" CACHE PATH "The factory preset files the installer installs")
set(_presets)
set(_presets_nsh)
set(_presets_stamp)
if(ORVALIS_WINDOWS_FACTORY_PRESETS)
    set(_presets_nsh "${CMAKE_BINARY_DIR}/factory-presets.nsh")
    # The preset tool's stamp beside the folder: new whenever it wrote the files again.
    set(_presets_stamp "${ORVALIS_WINDOWS_FACTORY_PRESETS}/../presets.stamp")
    add_custom_command(OUTPUT "${_presets_nsh}"
        COMMAND ${CMAKE_COMMAND} "-DPRESETS=${ORVALIS_WINDOWS_FACTORY_PRESETS}" "-DOUTPUT=${_presets_nsh}"
            -P "${PROJECT_SOURCE_DIR}/cmake/FactoryPresetsNsis.cmake"
        DEPENDS "${PROJECT_SOURCE_DIR}/cmake/FactoryPresetsNsis.cmake" "${_presets_stamp}"
        VERBATIM)
    set(_presets "-DFACTORY_PRESETS_NSH=${_presets_nsh}")
endif()

# The VST3 bundle's moduleinfo.json, where the build has it (cmake/OrvalisTargets.cmake).
set(_module_info)
if(ORVALIS_WINDOWS_MODULE_INFO)
    set(_module_info "-DMODULE_INFO=${ORVALIS_WINDOWS_MODULE_INFO}")
endif()

# The installer of the built programs, calling itself the given version.
function(orvalis_add_installer output version)
    add_custom_command(OUTPUT "${output}"
        COMMAND ${ORVALIS_MAKENSIS} -V2 -DVERSION=${version} "-DOUTFILE=${output}" "-DLICENCE=${ORVALIS_GPL_TEXT}"
            "-DFONT_LICENCE=${ORVALIS_FONT_DIR}/LICENSE" "-DVST3_MODULE=$<TARGET_FILE:Orvalis_VST3>"
            "-DAPP=$<TARGET_FILE:Orvalis_Standalone>" "-DRENDERER=$<TARGET_FILE:orvalis-render>" ${_icon} ${_presets} ${_module_info}
            "${_nsi}"
        DEPENDS ${_programs} "${_nsi}" "${ORVALIS_GPL_TEXT}" "${ORVALIS_FONT_DIR}/LICENSE" ${ORVALIS_WINDOWS_ICO}
            ${_presets_nsh} ${_presets_stamp} ${ORVALIS_WINDOWS_MODULE_INFO}
        VERBATIM)
endfunction()
orvalis_add_installer("${ORVALIS_WINDOWS_SETUP}" ${PROJECT_VERSION})

# The zip holds what the installer installs, under the names it installs them by, and where each goes.
set(_stage "${CMAKE_BINARY_DIR}/zip/${_name}")
set(_zip_presets)
if(ORVALIS_WINDOWS_FACTORY_PRESETS)
    set(_zip_presets COMMAND ${CMAKE_COMMAND} -E copy_directory "${ORVALIS_WINDOWS_FACTORY_PRESETS}"
        "${_stage}/VST3 Presets/Hollowmere/Orvalis")
endif()
set(_zip_module_info)
if(ORVALIS_WINDOWS_MODULE_INFO)
    set(_zip_module_info COMMAND ${CMAKE_COMMAND} -E copy "${ORVALIS_WINDOWS_MODULE_INFO}"
        "${_stage}/Orvalis.vst3/Contents/Resources/moduleinfo.json")
endif()
configure_file("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt" "${CMAKE_BINARY_DIR}/zip/README.txt" @ONLY
    NEWLINE_STYLE CRLF)
add_custom_command(OUTPUT "${ORVALIS_WINDOWS_ZIP}"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${_stage}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_stage}/Orvalis.vst3/Contents/x86_64-win"
        "${_stage}/Orvalis.vst3/Contents/Resources"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Orvalis_VST3>" "${_stage}/Orvalis.vst3/Contents/x86_64-win/"
    COMMAND ${CMAKE_COMMAND} -E copy "${ORVALIS_FONT_DIR}/LICENSE"
        "${_stage}/Orvalis.vst3/Contents/Resources/Syncopate-LICENSE.txt"
    COMMAND ${CMAKE_COMMAND} -E copy "$<TARGET_FILE:Orvalis_Standalone>" "$<TARGET_FILE:orvalis-render>" "${_stage}/"
    COMMAND ${CMAKE_COMMAND} -E copy "${ORVALIS_GPL_TEXT}" "${_stage}/GPL-3.txt"
    COMMAND ${CMAKE_COMMAND} -E copy "${ORVALIS_FONT_DIR}/LICENSE" "${_stage}/Syncopate-LICENSE.txt"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_BINARY_DIR}/zip/README.txt" "${_stage}/README.txt"
    ${_zip_presets}
    ${_zip_module_info}
    COMMAND ${CMAKE_COMMAND} -E rm -f "${ORVALIS_WINDOWS_ZIP}"
    COMMAND ${CMAKE_COMMAND} -E tar cf "${ORVALIS_WINDOWS_ZIP}" --format=zip "${_name}"
    WORKING_DIRECTORY "${CMAKE_BINARY_DIR}/zip"
    DEPENDS ${_programs} "${ORVALIS_GPL_TEXT}" "${ORVALIS_FONT_DIR}/LICENSE" "${CMAKE_BINARY_DIR}/zip/README.txt"
        ${_presets_stamp} ${ORVALIS_WINDOWS_MODULE_INFO}
    VERBATIM)

add_custom_target(orvalis_windows_packages DEPENDS "${ORVALIS_WINDOWS_SETUP}" "${ORVALIS_WINDOWS_ZIP}")

# The same installer calling itself an older version, for the tests of an upgrade.
if(ORVALIS_BUILD_TESTS)
    set(_older "${CMAKE_BINARY_DIR}/tests/Orvalis-older-setup.exe")
    orvalis_add_installer("${_older}" 1.1.0)
    add_custom_target(orvalis_older_installer DEPENDS "${_older}")
    unset(_older)
endif()

unset(_name)
unset(_nsi)
unset(_programs)
unset(_stage)
unset(_icon)
unset(_presets)
unset(_presets_nsh)
unset(_zip_presets)
unset(_presets_stamp)
unset(_module_info)
unset(_zip_module_info)

# Writes the installer's lines that install and remove each factory preset file by name, so the
# uninstaller takes away exactly those: cmake -DPRESETS=folder -DOUTPUT=file.nsh -P this file.
file(GLOB presets RELATIVE "${PRESETS}" "${PRESETS}/*.vstpreset")
list(SORT presets)
list(LENGTH presets count)
if(count EQUAL 0)
    message(FATAL_ERROR "no factory presets in ${PRESETS}")
endif()
set(install "")
set(remove "")
foreach(preset IN LISTS presets)
    string(APPEND install "    File \"${PRESETS}/${preset}\"\n")
    string(APPEND remove "    Delete \"\${FACTORY_PRESETS}\\${preset}\"\n")
endforeach()
file(WRITE "${OUTPUT}.new" "!macro InstallFactoryPresets\n${install}!macroend\n!macro RemoveFactoryPresets\n${remove}!macroend\n")
# Rewritten only when it changes, so an unchanged tree makes no new installer.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

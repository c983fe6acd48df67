# What `cmake --install` places, and the Debian package CPack makes of it (scripts/package.sh).
include(GNUInstallDirs)

set(ORVALIS_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")
set(ORVALIS_GENERATED_DIR "${CMAKE_BINARY_DIR}/packaging")
set(ORVALIS_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/orvalis") # Debian's place, named after the package
set(ORVALIS_PACKAGE_MAINTAINER "Hollowmere <packages@hollowmere.invalid>"
    CACHE STRING "The package's Maintainer field: a name and an e-mail address")

# The icon in three sizes, cut from the panel's artwork by our own tool; the manual pages and
# the changelog compressed as Debian keeps them, without time stamps so every build is the same.
set(ORVALIS_GENERATED_FILES)
foreach(size 48 128 256)
    set(icon "${ORVALIS_GENERATED_DIR}/icons/${size}/orvalis.png")
    add_custom_command(OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${ORVALIS_GENERATED_DIR}/icons/${size}"
        COMMAND orvalis-icon ${size} "${icon}"
        DEPENDS orvalis-icon
        VERBATIM)
    list(APPEND ORVALIS_GENERATED_FILES "${icon}")
    install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()

foreach(page orvalis-render.1 orvalis.1 changelog)
    add_custom_command(OUTPUT "${ORVALIS_GENERATED_DIR}/${page}.gz"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${ORVALIS_GENERATED_DIR}"
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" "${ORVALIS_PACKAGING_DIR}/${page}" "${ORVALIS_GENERATED_DIR}/${page}.gz"
        DEPENDS "${ORVALIS_PACKAGING_DIR}/${page}"
        VERBATIM)
    list(APPEND ORVALIS_GENERATED_FILES "${ORVALIS_GENERATED_DIR}/${page}.gz")
endforeach()
# The factory programs as VST3 preset files, in the folder VST3 hosts browse for a maker's own.
set(ORVALIS_FACTORY_PRESETS "${ORVALIS_GENERATED_DIR}/presets")
add_custom_command(OUTPUT "${ORVALIS_GENERATED_DIR}/presets.stamp"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${ORVALIS_FACTORY_PRESETS}"
    COMMAND orvalis-presets "${ORVALIS_FACTORY_PRESETS}"
    COMMAND ${CMAKE_COMMAND} -E touch "${ORVALIS_GENERATED_DIR}/presets.stamp"
    DEPENDS orvalis-presets
    VERBATIM)
list(APPEND ORVALIS_GENERATED_FILES "${ORVALIS_GENERATED_DIR}/presets.stamp")
install(DIRECTORY "${ORVALIS_FACTORY_PRESETS}/" DESTINATION "${CMAKE_INSTALL_DATADIR}/vst3/presets/Hollowmere/Orvalis"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

add_custom_target(orvalis_install_files ALL DEPENDS ${ORVALIS_GENERATED_FILES})

# Plug-in bundles go where every Linux host scans, whatever the distribution calls its library
# folder. Nothing in them needs to be executable.
foreach(bundle "VST3/Orvalis.vst3;vst3" "LV2/Orvalis.lv2;lv2")
    list(GET bundle 0 from)
    list(GET bundle 1 to)
    install(DIRECTORY "${ORVALIS_ARTEFACTS}/${from}" DESTINATION "lib/${to}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
install(PROGRAMS "${ORVALIS_ARTEFACTS}/Standalone/Orvalis" DESTINATION "${CMAKE_INSTALL_BINDIR}" RENAME orvalis)
install(TARGETS orvalis-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${ORVALIS_PACKAGING_DIR}/orvalis.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${ORVALIS_PACKAGING_DIR}/orvalis.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${ORVALIS_GENERATED_DIR}/orvalis-render.1.gz" "${ORVALIS_GENERATED_DIR}/orvalis.1.gz"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${ORVALIS_PACKAGING_DIR}/copyright" "${ORVALIS_GENERATED_DIR}/changelog.gz"
    DESTINATION "${ORVALIS_DOC_DIR}")
install(FILES "${ORVALIS_FONT_DIR}/LICENSE" DESTINATION "${ORVALIS_DOC_DIR}" RENAME Syncopate-LICENSE.txt)

# A stripped install (as CPack makes) strips what install(TARGETS) does not reach, keeping the
# plug-ins' exported symbols.
install(CODE "set(ORVALIS_STRIP \"${CMAKE_STRIP}\")")
install(CODE [[
    if(CMAKE_INSTALL_DO_STRIP)
        set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
        file(GLOB_RECURSE plugins "${root}/lib/vst3/Orvalis.vst3/*.so" "${root}/lib/lv2/Orvalis.lv2/*.so")
        foreach(binary IN LISTS plugins)
            execute_process(COMMAND "${ORVALIS_STRIP}" --strip-unneeded "${binary}" COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
        execute_process(COMMAND "${ORVALIS_STRIP}" "${root}/bin/orvalis" COMMAND_ERROR_IS_FATAL ANY)
    endif()
]])

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvalis)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Hollowmere)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo dual phaser as VST3 and LV2 plug-ins and an app")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Orvalis is a stereo phaser with two sections. Each runs two voices of 6 or 12
all-pass stages with soft-limited feedback, swept by free or tempo-locked LFOs
through an opto-style lag. A colour saturator sits on the input, the sections
can be wired in four routings, and thirty factory programs come with it.

This package holds the VST3 and LV2 plug-ins, the stand-alone app and
orvalis-render, which runs audio files through the effect offline.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVALIS_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

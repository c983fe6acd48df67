# The layers, each a library that links only the one below it: the DSP (the engine's records,
# its vector, reference and clean paths and their maths; no panel, no windowing), the processor
# (parameters, programs and state), and the panel.
add_library(orvalis_dsp STATIC
    ${PROJECT_SOURCE_DIR}/source/dsp/BatchMaths.cpp
    ${PROJECT_SOURCE_DIR}/source/dsp/CleanColour.cpp
    ${PROJECT_SOURCE_DIR}/source/dsp/HalfBand.cpp
    ${PROJECT_SOURCE_DIR}/source/dsp/InputStage.cpp
    ${PROJECT_SOURCE_DIR}/source/dsp/OutputStage.cpp
    ${PROJECT_SOURCE_DIR}/source/dsp/PhaserEngine.cpp
    ${PROJECT_SOURCE_DIR}/source/dsp/Star.cpp)
if(ORVALIS_AVX2_MATHS)
    set(ORVALIS_AVX2_SOURCE ${PROJECT_SOURCE_DIR}/source/dsp/BatchMathsAvx2.cpp)
    target_sources(orvalis_dsp PRIVATE ${ORVALIS_AVX2_SOURCE})
    set_property(SOURCE ${ORVALIS_AVX2_SOURCE} APPEND PROPERTY COMPILE_OPTIONS -mavx2 -ffp-contract=off)
    # MinGW's GCC cannot align the stack to 32 bytes on 64-bit Windows, yet spills AVX registers
    # with aligned moves; the assembler makes every such move an unaligned one.
    if(MINGW)
        set_property(SOURCE ${ORVALIS_AVX2_SOURCE} APPEND PROPERTY COMPILE_OPTIONS -Wa,-muse-unaligned-vector-move)
    endif()
endif()
target_include_directories(orvalis_dsp PUBLIC ${PROJECT_SOURCE_DIR}/source)
target_link_libraries(orvalis_dsp PUBLIC orvalis_framework_dsp orvalis_vector PRIVATE orvalis_warnings)

# The plug-in's VST3 class, and so its presets, are known by these.
set(ORVALIS_MANUFACTURER_CODE Hlwm)
set(ORVALIS_PLUGIN_CODE Orvl)

# The processor is linked with one build of the framework's plug-in API, chosen by whatever links
# it: orvalis_framework_plugin_api, or orvalis_framework_hosting where plug-ins are loaded too.
add_library(orvalis_processor STATIC
    ${PROJECT_SOURCE_DIR}/source/processor/AudioPath.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/HistoryAndSlots.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/LiveParameters.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/ParameterLayout.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/ParameterTable.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/PluginProcessor.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/PresetFile.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/PresetNames.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/ProcessorState.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/ProcessorSteps.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/Programs.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/SavedState.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/SafeFiles.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/SettingsHistory.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/UserPresets.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/XmlGuard.cpp)
target_link_libraries(orvalis_processor PUBLIC orvalis_dsp orvalis_framework PRIVATE orvalis_warnings)
target_compile_definitions(orvalis_processor PRIVATE
    ORVALIS_MANUFACTURER_CODE="${ORVALIS_MANUFACTURER_CODE}" ORVALIS_PLUGIN_CODE="${ORVALIS_PLUGIN_CODE}")

# The panel's typeface, fetched and checked by scripts/fetch-fonts.sh, built in as data. The list
# of inputs is rewritten only when it changes, so an unchanged tree regenerates nothing.
set(ORVALIS_FONT_DIR ${PROJECT_SOURCE_DIR}/resources/fonts)
set(ORVALIS_FONTS ${ORVALIS_FONT_DIR}/SyncopateRegular.ttf ${ORVALIS_FONT_DIR}/SyncopateBold.ttf)
foreach(font IN LISTS ORVALIS_FONTS)
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "${font} is missing: run scripts/fetch-fonts.sh (scripts/setup.sh does).")
    endif()
endforeach()
set(ORVALIS_FONT_DATA_DIR "${CMAKE_BINARY_DIR}/fonts")
list(JOIN ORVALIS_FONTS "\n" ORVALIS_FONT_LIST)
file(CONFIGURE OUTPUT "${ORVALIS_FONT_DATA_DIR}/inputs" CONTENT "${ORVALIS_FONT_LIST}\n")
set(ORVALIS_FONT_DATA "${ORVALIS_FONT_DATA_DIR}/BinaryData.h")
list(LENGTH ORVALIS_FONTS font_count) # the framework's tool writes one source per file
foreach(index RANGE 1 ${font_count})
    list(APPEND ORVALIS_FONT_DATA "${ORVALIS_FONT_DATA_DIR}/BinaryData${index}.cpp")
endforeach()
add_custom_command(OUTPUT ${ORVALIS_FONT_DATA}
    COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${ORVALIS_FONT_DATA_DIR}" "${ORVALIS_FONT_DATA_DIR}/inputs"
    DEPENDS "${ORVALIS_FONT_DATA_DIR}/inputs" ${ORVALIS_FONTS}
    VERBATIM)
add_library(OrvalisFonts STATIC ${ORVALIS_FONT_DATA})
target_include_directories(OrvalisFonts INTERFACE "${ORVALIS_FONT_DATA_DIR}")
target_link_libraries(OrvalisFonts PRIVATE orvalis_juce_headers)

add_library(orvalis_editor STATIC
    ${PROJECT_SOURCE_DIR}/source/editor/ArtworkHelpers.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/DeckLookAndFeel.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/Indicators.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelArtwork.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelBindings.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelControls.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelFocus.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelLayout.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelMenu.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelSwitches.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/ParamControl.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PluginEditor.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PresetDialog.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/StandaloneSettings.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/UserSettings.cpp)
target_link_libraries(orvalis_editor PUBLIC orvalis_processor PRIVATE OrvalisFonts orvalis_warnings)

orvalis_build_for_plugin(orvalis_dsp orvalis_processor orvalis_editor OrvalisFonts)

# LV2 is for Linux hosts.
set(ORVALIS_PLUGIN_FORMATS VST3 Standalone)
if(NOT WIN32 AND NOT APPLE)
    list(APPEND ORVALIS_PLUGIN_FORMATS LV2)
endif()

# A framework that writes moduleinfo.json itself (7.0.6 on) leaves it to our tool, below.
set(ORVALIS_PLUGIN_OPTIONS)
if(ORVALIS_JUCE_DIR)
    set(ORVALIS_PLUGIN_OPTIONS VST3_AUTO_MANIFEST FALSE)
endif()

juce_add_plugin(Orvalis
    PRODUCT_NAME "Orvalis"
    COMPANY_NAME "Hollowmere"
    VERSION 1.2.0
    PLUGIN_MANUFACTURER_CODE ${ORVALIS_MANUFACTURER_CODE}
    PLUGIN_CODE ${ORVALIS_PLUGIN_CODE}
    FORMATS ${ORVALIS_PLUGIN_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Modulation
    LV2URI "urn:hollowmere:orvalis"
    COPY_PLUGIN_AFTER_BUILD FALSE
    ${ORVALIS_PLUGIN_OPTIONS})

orvalis_use_patched_plugin_client(Orvalis Orvalis_VST3 Orvalis_LV2 Orvalis_Standalone)

# The plug-in's shared code compiles nothing of ours nor of the framework's modules: it links the
# libraries above, which the tests and tools link too.
target_compile_definitions(Orvalis PUBLIC
    # Debian's JUCE 7.0.5 drops the LV2URI argument and writes the bare product name otherwise.
    JucePlugin_LV2URI="urn:hollowmere:orvalis")
# The plug-in's entry gives the processor its panel.
target_sources(Orvalis PRIVATE ${PROJECT_SOURCE_DIR}/source/PluginEntry.cpp)
target_link_libraries(Orvalis PUBLIC orvalis_editor orvalis_framework_plugin_api PRIVATE orvalis_warnings)

set(ORVALIS_ARTEFACTS "${CMAKE_BINARY_DIR}/Orvalis_artefacts/$<CONFIG>")

# The typeface's licence travels inside every build of the panel.
set(ORVALIS_LICENCE_DESTINATIONS
    VST3 "${ORVALIS_ARTEFACTS}/VST3/Orvalis.vst3/Contents/Resources"
    LV2 "${ORVALIS_ARTEFACTS}/LV2/Orvalis.lv2"
    Standalone "${ORVALIS_ARTEFACTS}/Standalone")
while(ORVALIS_LICENCE_DESTINATIONS)
    list(POP_FRONT ORVALIS_LICENCE_DESTINATIONS format destination)
    if(NOT TARGET Orvalis_${format})
        continue()
    endif()
    add_custom_command(TARGET Orvalis_${format} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}"
        COMMAND ${CMAKE_COMMAND} -E copy ${ORVALIS_FONT_DIR}/LICENSE "${destination}/Syncopate-LICENSE.txt"
        VERBATIM)
endwhile()

# The VST3 bundle's moduleinfo.json lets hosts scan it without loading the module: written by our
# tool from the module just linked. A cross build cannot run it and takes the file this system's
# build wrote (scripts/build-windows.sh): the classes, names and versions are the same, and the
# Windows host tests hold the file against the Windows module under Wine.
set(ORVALIS_VST3_MODULE_INFO "${ORVALIS_ARTEFACTS}/VST3/Orvalis.vst3/Contents/Resources/moduleinfo.json")
if(NOT CMAKE_CROSSCOMPILING)
    add_dependencies(Orvalis_VST3 orvalis-moduleinfo)
    set_property(TARGET Orvalis_VST3 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:orvalis-moduleinfo>)
    add_custom_command(TARGET Orvalis_VST3 POST_BUILD
        COMMAND orvalis-moduleinfo "${ORVALIS_ARTEFACTS}/VST3/Orvalis.vst3" "${ORVALIS_VST3_MODULE_INFO}"
        VERBATIM)
else()
    set(ORVALIS_WINDOWS_MODULE_INFO "" CACHE FILEPATH "The VST3 bundle's moduleinfo.json, from this system's build")
    if(ORVALIS_WINDOWS_MODULE_INFO)
        set_property(TARGET Orvalis_VST3 APPEND PROPERTY LINK_DEPENDS "${ORVALIS_WINDOWS_MODULE_INFO}")
        add_custom_command(TARGET Orvalis_VST3 POST_BUILD
            COMMAND ${CMAKE_COMMAND} -E copy "${ORVALIS_WINDOWS_MODULE_INFO}" "${ORVALIS_VST3_MODULE_INFO}"
            VERBATIM)
    endif()
endif()

# Windows shows a module's version resource: JUCE 7 writes one for the stand-alone app only.
if(WIN32)
    get_target_property(sources Orvalis_VST3 SOURCES)
    if(NOT sources MATCHES "resources\\.rc")
        get_target_property(generated Orvalis JUCE_GENERATED_SOURCES_DIRECTORY)
        target_sources(Orvalis_VST3 PRIVATE "${generated}/resources.rc")
    endif()
endif()

# Windows shows the app and its installer by the panel's own icon, drawn by this system's icon tool
# (scripts/build-windows.sh). Not through the framework's ICON_BIG: for the VST3 that also runs
# Windows' attrib after the link, which a cross build does not have.
set(ORVALIS_WINDOWS_ICON "" CACHE FILEPATH "The panel's icon as a PNG, for the Windows programs")
if(WIN32 AND ORVALIS_WINDOWS_ICON)
    set(ORVALIS_WINDOWS_ICO "${CMAKE_BINARY_DIR}/orvalis.ico")
    add_custom_command(OUTPUT "${ORVALIS_WINDOWS_ICO}"
        COMMAND juce::juceaide winicon "${ORVALIS_WINDOWS_ICO}" "${ORVALIS_WINDOWS_ICON}"
        DEPENDS "${ORVALIS_WINDOWS_ICON}"
        VERBATIM)
    file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/orvalis-icon.rc" CONTENT "IDI_ICON1 ICON \"@ORVALIS_WINDOWS_ICO@\"\n" @ONLY)
    target_sources(Orvalis_Standalone PRIVATE "${CMAKE_BINARY_DIR}/orvalis-icon.rc")
    set_source_files_properties("${CMAKE_BINARY_DIR}/orvalis-icon.rc" PROPERTIES OBJECT_DEPENDS "${ORVALIS_WINDOWS_ICO}")
endif()

# A sanitized plug-in takes the sanitizer runtime from the sanitized host that loads it, so
# JUCE's --no-undefined cannot hold for it.
if(ORVALIS_SANITIZE OR ORVALIS_FUZZ OR ORVALIS_TSAN)
    target_link_options(Orvalis_VST3 PRIVATE -Wl,-z,undefs)
endif()

# Installs into the user's plug-in folders, where hosts on Linux look for them.
add_custom_target(install-plugins
    COMMAND ${CMAKE_COMMAND} -E make_directory "$ENV{HOME}/.vst3" "$ENV{HOME}/.lv2"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "$ENV{HOME}/.vst3/Orvalis.vst3" "$ENV{HOME}/.lv2/Orvalis.lv2"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${ORVALIS_ARTEFACTS}/VST3/Orvalis.vst3" "$ENV{HOME}/.vst3/Orvalis.vst3"
    COMMAND ${CMAKE_COMMAND} -E copy_directory "${ORVALIS_ARTEFACTS}/LV2/Orvalis.lv2" "$ENV{HOME}/.lv2/Orvalis.lv2"
    DEPENDS Orvalis_VST3 Orvalis_LV2
    COMMENT "Installing Orvalis.vst3 into ~/.vst3 and Orvalis.lv2 into ~/.lv2"
    VERBATIM)

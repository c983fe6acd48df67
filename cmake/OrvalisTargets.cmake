set(ORVALIS_ENGINE_SOURCES
    ${PROJECT_SOURCE_DIR}/source/processor/BatchMaths.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/CleanColour.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/ParameterLayout.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/PhaserEngine.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/PluginProcessor.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/ProgramsAndState.cpp
    ${PROJECT_SOURCE_DIR}/source/processor/XmlGuard.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/DeckLookAndFeel.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/Indicators.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelSwitches.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/ArtworkHelpers.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PanelArtwork.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/PluginEditor.cpp
    ${PROJECT_SOURCE_DIR}/source/editor/UserSettings.cpp)
if(ORVALIS_AVX2_MATHS)
    set(ORVALIS_AVX2_SOURCE ${PROJECT_SOURCE_DIR}/source/processor/BatchMathsAvx2.cpp)
    list(APPEND ORVALIS_ENGINE_SOURCES ${ORVALIS_AVX2_SOURCE})
    set_property(SOURCE ${ORVALIS_AVX2_SOURCE} APPEND PROPERTY COMPILE_OPTIONS -mavx2 -ffp-contract=off)
endif()

# The panel's typeface, fetched and checked by scripts/fetch-fonts.sh.
set(ORVALIS_FONT_DIR ${PROJECT_SOURCE_DIR}/resources/fonts)
set(ORVALIS_FONTS ${ORVALIS_FONT_DIR}/SyncopateRegular.ttf ${ORVALIS_FONT_DIR}/SyncopateBold.ttf)
foreach(font IN LISTS ORVALIS_FONTS)
    if(NOT EXISTS ${font})
        message(FATAL_ERROR "${font} is missing: run scripts/fetch-fonts.sh (scripts/setup.sh does).")
    endif()
endforeach()
juce_add_binary_data(OrvalisFonts HEADER_NAME BinaryData.h NAMESPACE BinaryData SOURCES ${ORVALIS_FONTS})
set_target_properties(OrvalisFonts PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The framework compiled once for everything that is not the plug-in itself: tests, benchmarks
# and tools. The plug-in compiles its own copy with the plug-in client's settings.
add_library(orvalis_juce STATIC)
target_link_libraries(orvalis_juce
    PRIVATE ${ORVALIS_JUCE_MODULES}
    PUBLIC juce::juce_recommended_config_flags orvalis_system_libs)
target_compile_definitions(orvalis_juce PUBLIC ${ORVALIS_JUCE_DEFINITIONS}
    JUCE_STANDALONE_APPLICATION=1 JUCE_MODAL_LOOPS_PERMITTED=1
    # The host-side tests and fuzzer load the built plug-ins as a host would.
    JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)
target_compile_definitions(orvalis_juce INTERFACE
    $<TARGET_PROPERTY:orvalis_juce,COMPILE_DEFINITIONS>)
target_include_directories(orvalis_juce INTERFACE
    $<TARGET_PROPERTY:orvalis_juce,INCLUDE_DIRECTORIES>)
set_target_properties(orvalis_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# The engine: processor, parameters, programs and state, without any plug-in client.
add_library(OrvalisEngine STATIC ${ORVALIS_ENGINE_SOURCES})
target_include_directories(OrvalisEngine PUBLIC ${PROJECT_SOURCE_DIR}/source)
target_link_libraries(OrvalisEngine PUBLIC orvalis_juce OrvalisFonts orvalis_vector PRIVATE orvalis_warnings)

# The renderer recognises the plug-in's VST3 presets by these.
set(ORVALIS_MANUFACTURER_CODE Hlwm)
set(ORVALIS_PLUGIN_CODE Orvl)

juce_add_plugin(Orvalis
    PRODUCT_NAME "Orvalis"
    COMPANY_NAME "Hollowmere"
    VERSION 1.2.0
    PLUGIN_MANUFACTURER_CODE ${ORVALIS_MANUFACTURER_CODE}
    PLUGIN_CODE ${ORVALIS_PLUGIN_CODE}
    FORMATS VST3 Standalone LV2
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Modulation
    LV2URI "urn:hollowmere:orvalis"
    COPY_PLUGIN_AFTER_BUILD FALSE)

orvalis_use_patched_plugin_client(Orvalis Orvalis_VST3 Orvalis_LV2 Orvalis_Standalone)

target_sources(Orvalis PRIVATE ${ORVALIS_ENGINE_SOURCES})
target_include_directories(Orvalis PRIVATE ${PROJECT_SOURCE_DIR}/source)
target_compile_definitions(Orvalis PUBLIC ${ORVALIS_JUCE_DEFINITIONS}
    # Debian's JUCE 7.0.5 drops the LV2URI argument and writes the bare product name otherwise.
    JucePlugin_LV2URI="urn:hollowmere:orvalis")
target_link_libraries(Orvalis
    PRIVATE ${ORVALIS_JUCE_MODULES} OrvalisFonts orvalis_warnings orvalis_vector
    PUBLIC juce::juce_recommended_config_flags orvalis_system_libs)

set(ORVALIS_ARTEFACTS "${CMAKE_BINARY_DIR}/Orvalis_artefacts/$<CONFIG>")

# The typeface's licence travels inside every build of the panel.
set(ORVALIS_LICENCE_DESTINATIONS
    VST3 "${ORVALIS_ARTEFACTS}/VST3/Orvalis.vst3/Contents/Resources"
    LV2 "${ORVALIS_ARTEFACTS}/LV2/Orvalis.lv2"
    Standalone "${ORVALIS_ARTEFACTS}/Standalone")
while(ORVALIS_LICENCE_DESTINATIONS)
    list(POP_FRONT ORVALIS_LICENCE_DESTINATIONS format destination)
    add_custom_command(TARGET Orvalis_${format} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E make_directory "${destination}"
        COMMAND ${CMAKE_COMMAND} -E copy ${ORVALIS_FONT_DIR}/LICENSE "${destination}/Syncopate-LICENSE.txt"
        VERBATIM)
endwhile()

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

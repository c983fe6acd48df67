# The built plug-ins driven through their own interfaces, with no framework in between: shared by
# the tests that watch a block's calls and the benchmark that times a block.
if(WIN32)
    return()
endif()
get_target_property(_juce_modules juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
# JUCE 8 keeps the SDKs in its headless module.
set(_format_types "${_juce_modules}/juce_audio_processors/format_types")
if(NOT EXISTS "${_format_types}/VST3_SDK")
    set(_format_types "${_juce_modules}/juce_audio_processors_headless/format_types")
endif()
add_library(orvalis_raw_hosts STATIC ${CMAKE_CURRENT_LIST_DIR}/RawVst3Host.cpp)
target_include_directories(orvalis_raw_hosts SYSTEM PRIVATE
    "${_format_types}/VST3_SDK")
target_include_directories(orvalis_raw_hosts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvalis_raw_hosts PUBLIC ${CMAKE_DL_LIBS} PRIVATE orvalis_warnings)
target_compile_definitions(orvalis_raw_hosts PUBLIC
    ORVALIS_VST3_PATH="${CMAKE_BINARY_DIR}/Orvalis_artefacts/$<CONFIG>/VST3/Orvalis.vst3")
add_dependencies(orvalis_raw_hosts Orvalis_VST3)
# As the hosted tests: the sanitizer builds leave LV2 out.
if(TARGET Orvalis_LV2 AND NOT ORVALIS_SANITIZE AND NOT ORVALIS_FUZZ AND NOT ORVALIS_TSAN)
    target_sources(orvalis_raw_hosts PRIVATE ${CMAKE_CURRENT_LIST_DIR}/RawLv2Host.cpp)
    target_include_directories(orvalis_raw_hosts SYSTEM PRIVATE
        "${_format_types}/LV2_SDK/lv2")
    target_compile_definitions(orvalis_raw_hosts PUBLIC
        ORVALIS_LV2_PATH="${CMAKE_BINARY_DIR}/Orvalis_artefacts/$<CONFIG>/LV2/Orvalis.lv2")
    add_dependencies(orvalis_raw_hosts Orvalis_LV2)
endif()
unset(_juce_modules)
unset(_format_types)

# Wine shows the host's root folder as drive Z:, and the tests it runs take their paths from here.
if(CMAKE_CROSSCOMPILING AND WIN32 AND CMAKE_HOST_UNIX)
    set(ORVALIS_TEST_ROOT "Z:")
else()
    set(ORVALIS_TEST_ROOT "")
endif()

# The built plug-ins, loaded through JUCE's own hosting as a DAW would; shared with the fuzzer.
add_library(orvalis_hosting STATIC ${CMAKE_CURRENT_LIST_DIR}/HostedPlugins.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/HostedStateFuzzing.cpp)
target_link_libraries(orvalis_hosting PUBLIC orvalis_framework_hosting PRIVATE orvalis_warnings)
# A Windows host of this framework's version loads the module inside the bundle, not the bundle.
if(WIN32)
    set(vst3_path "$<TARGET_FILE:Orvalis_VST3>")
else()
    set(vst3_path "${CMAKE_BINARY_DIR}/Orvalis_artefacts/$<CONFIG>/VST3/Orvalis.vst3")
endif()
target_compile_definitions(orvalis_hosting PUBLIC ORVALIS_VST3_PATH="${ORVALIS_TEST_ROOT}${vst3_path}")
add_dependencies(orvalis_hosting Orvalis_VST3)
# The LV2 manifest is written by a helper that loads the plug-in into a process of its own,
# which a sanitized plug-in cannot run in; the sanitizer builds leave LV2 out.
if(TARGET Orvalis_LV2 AND NOT ORVALIS_SANITIZE AND NOT ORVALIS_FUZZ AND NOT ORVALIS_TSAN)
    target_compile_definitions(orvalis_hosting PUBLIC
        ORVALIS_LV2_PATH="${CMAKE_BINARY_DIR}/Orvalis_artefacts/$<CONFIG>/LV2/Orvalis.lv2")
    add_dependencies(orvalis_hosting Orvalis_LV2)
endif()

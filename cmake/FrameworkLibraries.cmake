set(ORVALIS_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

# The modules Orvalis uses, and the framework built from them once per build tree for every target:
# a target that links a module's CMake target compiles that module and every module it needs,
# so the plug-in, the tests and the tools would each compile their own copy.
set(ORVALIS_JUCE_MODULES juce_audio_utils juce_audio_processors juce_audio_formats juce_dsp juce_gui_extra)

# What a module links, split into the modules it needs and everything else (system libraries,
# SDK headers).
function(orvalis_split_module_links module modules_out others_out)
    set(modules)
    set(others)
    get_target_property(links ${module} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links)
        string(REGEX REPLACE "^juce::" "" bare "${link}")
        set(path)
        if(TARGET ${bare})
            get_target_property(path ${bare} INTERFACE_JUCE_MODULE_PATH)
        endif()
        if(path)
            list(APPEND modules ${bare})
        elseif(link)
            list(APPEND others ${link})
        endif()
    endforeach()
    set(${modules_out} ${modules} PARENT_SCOPE)
    set(${others_out} ${others} PARENT_SCOPE)
endfunction()

set(_modules)
set(_pending ${ORVALIS_JUCE_MODULES})
while(_pending)
    list(POP_FRONT _pending _module)
    if(NOT _module IN_LIST _modules)
        list(APPEND _modules ${_module})
        orvalis_split_module_links(${_module} _needed _others)
        list(APPEND _pending ${_needed})
    endif()
endwhile()

# Every TU that includes a framework header sees the same module list and settings.
add_library(orvalis_juce_headers INTERFACE)
# Modal loops only become possible: the tests pump the message loop with runDispatchLoopUntil, and
# the plug-in, compiled against the same build of the framework, never starts one.
target_compile_definitions(orvalis_juce_headers INTERFACE ${ORVALIS_JUCE_DEFINITIONS} JUCE_MODAL_LOOPS_PERMITTED=1)
target_link_libraries(orvalis_juce_headers INTERFACE juce::juce_recommended_config_flags)
if(ORVALIS_JUCE_DIR AND ORVALIS_SYSTEM_CODECS)
    target_compile_definitions(orvalis_juce_headers INTERFACE JUCE_INCLUDE_FLAC_CODE=0
        JUCE_INCLUDE_OGGVORBIS_CODE=0 JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_JPEGLIB_CODE=0
        JUCE_INCLUDE_ZLIB_CODE=0)
endif()
foreach(_property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
    set(_all)
    foreach(_module IN LISTS _modules)
        get_target_property(_values ${_module} INTERFACE_${_property})
        if(_values)
            list(APPEND _all ${_values})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES _all)
    set_property(TARGET orvalis_juce_headers APPEND PROPERTY INTERFACE_${_property} ${_all})
endforeach()

# Everything linked into the plug-in's shared library is built as the plug-in is: position
# independent, with hidden symbols, so that two plug-ins in one host never share any.
function(orvalis_build_for_plugin)
    set_target_properties(${ARGN} PROPERTIES POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# A library of the given modules' own sources; their system libraries and SDK headers travel with
# it.
function(orvalis_add_framework_library name)
    add_library(${name} STATIC)
    foreach(module IN LISTS ARGN)
        get_target_property(sources ${module} INTERFACE_SOURCES)
        target_sources(${name} PRIVATE ${sources})
        orvalis_split_module_links(${module} needed others)
        target_link_libraries(${name} PUBLIC ${others})
    endforeach()
    target_link_libraries(${name} PUBLIC orvalis_juce_headers orvalis_system_libs)
    # The JACK client and the accessibility tree are named after the product.
    target_compile_definitions(${name} PRIVATE JucePlugin_Name="Orvalis")
    orvalis_build_for_plugin(${name})
endfunction()

# Everything but the plug-in API compiles once. That API compiles twice: as the plug-in ships it,
# and with the VST3 and LV2 hosting that the host-side tests and fuzzer load the plug-ins with.
# The modules the engine needs form a library of their own, with no windowing or graphics in it.
set(_dsp_modules juce_core juce_audio_basics juce_audio_formats juce_dsp)
set(_hosted_modules)
set(_shared_modules)
foreach(_module IN LISTS _modules)
    if(_module MATCHES "^juce_audio_(processors|utils)")
        list(APPEND _hosted_modules ${_module})
    elseif(NOT _module IN_LIST _dsp_modules)
        list(APPEND _shared_modules ${_module})
    endif()
endforeach()
orvalis_add_framework_library(orvalis_framework_dsp ${_dsp_modules})
orvalis_add_framework_library(orvalis_framework ${_shared_modules})
target_link_libraries(orvalis_framework PUBLIC orvalis_framework_dsp)
orvalis_add_framework_library(orvalis_framework_plugin_api ${_hosted_modules})
target_link_libraries(orvalis_framework_plugin_api PUBLIC orvalis_framework)
orvalis_add_framework_library(orvalis_framework_hosting ${_hosted_modules})
target_link_libraries(orvalis_framework_hosting PUBLIC orvalis_framework)
target_compile_definitions(orvalis_framework_hosting PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LV2=1)

unset(_modules)
unset(_pending)
unset(_module)
unset(_needed)
unset(_others)
unset(_values)
unset(_all)
unset(_property)
unset(_hosted_modules)
unset(_shared_modules)
unset(_dsp_modules)

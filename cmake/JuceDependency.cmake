# JUCE comes from the system package, or from a checkout (JUCE 8 on Windows and macOS).
set(ORVALIS_JUCE_DIR "" CACHE PATH "A JUCE checkout to build with instead of the installed package")

if(ORVALIS_JUCE_DIR)
    add_subdirectory("${ORVALIS_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    # Debian's version file accepts only an exact match, so no version is asked for.
    find_package(JUCE CONFIG REQUIRED)
endif()

# The sanitizers and the fuzzers' coverage reach every target made after this, the framework's
# libraries included.
if(ORVALIS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ORVALIS_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(ORVALIS_TSAN)
    if(ORVALIS_SANITIZE OR ORVALIS_FUZZ)
        message(FATAL_ERROR "ORVALIS_TSAN cannot be combined with ORVALIS_SANITIZE or ORVALIS_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(ORVALIS_SANITIZE)
    # Shifting a negative value left is defined since C++20 and JUCE's FLAC reader relies on it.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=shift-base -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Debian's JUCE links the codec and image libraries from the system instead of bundling them. A
# checkout on Linux is told to do the same: a package may not embed them, and the renderer, which
# asks libFLAC and libvorbisfile itself, would otherwise run one decoder through two copies whose
# C functions share their names.
add_library(orvalis_system_libs INTERFACE)
set(ORVALIS_SYSTEM_CODECS OFF)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(ORVALIS_SYSTEM_CODECS ON)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ORVALIS_CODECS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
    target_link_libraries(orvalis_system_libs INTERFACE PkgConfig::ORVALIS_CODECS)
elseif(NOT ORVALIS_JUCE_DIR AND WIN32)
    set(ORVALIS_SYSTEM_CODECS ON)
    # Cross-built for Windows: the image and audio codecs built from Debian's sources by
    # scripts/build-windows.sh, MinGW's zlib, and everything linked in, so that the plug-in and the
    # programs need no DLL beside them.
    set(ORVALIS_WINDOWS_CODECS_DIR "" CACHE PATH
        "Where the Windows builds of libpng, libjpeg, libogg, libvorbis and libFLAC are installed")
    set(codecs PATHS "${ORVALIS_WINDOWS_CODECS_DIR}" NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    find_path(ORVALIS_PNG_INCLUDE png.h PATH_SUFFIXES include ${codecs})
    find_path(ORVALIS_JPEG_INCLUDE jpeglib.h PATH_SUFFIXES include ${codecs})
    find_path(ORVALIS_AUDIO_CODECS_INCLUDE FLAC/all.h vorbis/vorbisfile.h PATH_SUFFIXES include ${codecs})
    # In the order they need each other.
    set(libraries)
    foreach(library png16 jpeg vorbisfile vorbisenc vorbis ogg FLAC)
        find_library(ORVALIS_${library}_LIBRARY ${library} PATH_SUFFIXES lib ${codecs})
        list(APPEND libraries ${ORVALIS_${library}_LIBRARY})
    endforeach()
    find_library(ORVALIS_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
    target_include_directories(orvalis_system_libs INTERFACE ${ORVALIS_PNG_INCLUDE} ${ORVALIS_JPEG_INCLUDE}
        ${ORVALIS_AUDIO_CODECS_INCLUDE})
    # libFLAC's headers declare its functions as a DLL's unless told it is linked in.
    target_compile_definitions(orvalis_system_libs INTERFACE FLAC__NO_DLL)
    target_link_libraries(orvalis_system_libs INTERFACE ${libraries} ${ORVALIS_ZLIB_LIBRARY})
    target_link_options(orvalis_system_libs INTERFACE -static)
    unset(libraries)
endif()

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

# Bit-exact single-precision maths wherever the compiler could fuse or reorder.
add_library(orvalis_warnings INTERFACE)
target_link_libraries(orvalis_warnings INTERFACE juce::juce_recommended_warning_flags)
if(NOT MSVC)
    target_compile_options(orvalis_warnings INTERFACE -ffp-contract=off)
endif()

# Warnings in our own sources stop the build: every target of ours links this, and no framework
# source is compiled in a target of ours.
if(ORVALIS_WERROR)
    target_compile_options(orvalis_warnings INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()

# The engine's four-voice lanes: header-only, SSE2 on x86-64 and NEON on 64-bit ARM.
# Only its headers are taken: Debian's package names an xtl target it does not depend on.
# A cross build names a folder holding only xsimd's headers: the package's own target names the
# host's whole include folder.
set(ORVALIS_XSIMD_INCLUDE_DIR "" CACHE PATH "A folder holding xsimd's headers alone, for cross builds")
if(ORVALIS_XSIMD_INCLUDE_DIR)
    set(ORVALIS_XSIMD_INCLUDES ${ORVALIS_XSIMD_INCLUDE_DIR})
else()
    find_package(xsimd CONFIG REQUIRED)
    get_target_property(ORVALIS_XSIMD_INCLUDES xsimd INTERFACE_INCLUDE_DIRECTORIES)
endif()
add_library(orvalis_vector INTERFACE)
target_include_directories(orvalis_vector SYSTEM INTERFACE ${ORVALIS_XSIMD_INCLUDES})
if(ORVALIS_SCALAR_ENGINE)
    target_compile_definitions(orvalis_vector INTERFACE ORVALIS_SCALAR_ENGINE=1)
endif()

# AVX2 only behind a check of the processor at run time: one file of the engine is compiled for
# it, without contracted multiply-adds, so it rounds as the portable code does. Optimised builds
# only: unoptimised, the vector library's helpers stay out of line in that file, and the linker,
# which keeps one copy of each, could hand its AVX2 copy to the portable code.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-mavx2 ORVALIS_COMPILER_HAS_AVX2)
# A universal macOS build compiles every file for ARM too, where the flag means nothing.
if(ORVALIS_COMPILER_HAS_AVX2 AND NOT MSVC AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$"
   AND NOT CMAKE_OSX_ARCHITECTURES MATCHES "arm64")
    set(ORVALIS_AVX2_MATHS ON)
    target_compile_definitions(orvalis_vector INTERFACE $<$<NOT:$<CONFIG:Debug>>:ORVALIS_AVX2_MATHS=1>)
else()
    set(ORVALIS_AVX2_MATHS OFF)
endif()

include(JucePluginClientPatch)

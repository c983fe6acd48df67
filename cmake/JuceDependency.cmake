# JUCE comes from the system package, or from a checkout (JUCE 8 on Windows and macOS).
set(ORVALIS_JUCE_DIR "" CACHE PATH "A JUCE checkout to build with instead of the installed package")

if(ORVALIS_JUCE_DIR)
    add_subdirectory("${ORVALIS_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    # Debian's version file accepts only an exact match, so no version is asked for.
    find_package(JUCE CONFIG REQUIRED)
endif()

# Debian's JUCE links the codec and image libraries from the system instead of bundling them.
add_library(orvalis_system_libs INTERFACE)
if(NOT ORVALIS_JUCE_DIR AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ORVALIS_CODECS REQUIRED IMPORTED_TARGET
        flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)
    target_link_libraries(orvalis_system_libs INTERFACE PkgConfig::ORVALIS_CODECS)
endif()

set(ORVALIS_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0)

set(ORVALIS_JUCE_MODULES
    juce::juce_audio_utils
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_dsp
    juce::juce_gui_extra)

# Bit-exact single-precision maths wherever the compiler could fuse or reorder.
add_library(orvalis_warnings INTERFACE)
target_link_libraries(orvalis_warnings INTERFACE juce::juce_recommended_warning_flags)
if(NOT MSVC)
    target_compile_options(orvalis_warnings INTERFACE -ffp-contract=off)
endif()

# Warnings in our own sources stop the build. The framework's sources, which the plug-in target
# compiles beside ours, are left to warn.
function(orvalis_warnings_as_errors)
    if(NOT ORVALIS_WERROR)
        return()
    endif()
    if(MSVC)
        set(flag /WX)
    else()
        set(flag -Werror)
    endif()
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target})
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(directory ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${directory}")
            if(NOT path MATCHES "^${PROJECT_SOURCE_DIR}/(source|tests|tools|bench)/")
                continue()
            endif()
            # Targets in one folder share their sources' properties: the engine and the plug-in.
            get_property(options SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
            if(NOT flag IN_LIST options)
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${flag})
            endif()
        endforeach()
    endforeach()
endfunction()

# The engine's four-voice lanes: header-only, SSE2 on x86-64 and NEON on 64-bit ARM.
# Only its headers are taken: Debian's package names an xtl target it does not depend on.
find_package(xsimd CONFIG REQUIRED)
get_target_property(ORVALIS_XSIMD_INCLUDES xsimd INTERFACE_INCLUDE_DIRECTORIES)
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

include(JucePluginClientPatch)

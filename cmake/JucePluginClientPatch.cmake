# The framework's plug-in clients trust lengths and values that come from the host, and the
# stand-alone holder its own settings file (the patch files say which). The plug-in builds from a
# patched copy of the client module in the build tree; the installed framework is never edited.
find_program(ORVALIS_PATCH_PROGRAM patch)
if(NOT ORVALIS_PATCH_PROGRAM)
    message(FATAL_ERROR "The framework patch needs the 'patch' program (Debian: patch; Windows: the one in "
                        "Git for Windows' usr/bin).")
endif()

get_target_property(_modules_dir juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
if(NOT _modules_dir)
    message(FATAL_ERROR "Cannot find the framework's juce_audio_plugin_client module to patch.")
endif()
set(_client "${_modules_dir}/juce_audio_plugin_client")

# JUCE 7 keeps each client in a folder of its own, JUCE 8 in the module's format source files.
# JUCE 7's VST3 client also takes its buffer mapper from juce_audio_processors; a copy of that header
# sits beside the wrapper so the patch can mend it too.
set(_extra_sources)
if(EXISTS "${_client}/VST3/juce_VST3_Wrapper.cpp")
    set(_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce7-plugin-client.patch")
    set(_extra_sources "${_modules_dir}/juce_audio_processors/format_types/juce_VST3Common.h")
else()
    set(_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce8-plugin-client.patch")
endif()

set(_copy_parent "${CMAKE_BINARY_DIR}/juce-patched")
set(_copy "${_copy_parent}/juce_audio_plugin_client")
# A new patch, another framework or a changed framework file all make a fresh copy.
file(GLOB _client_sources "${_client}/*.cpp" "${_client}/VST3/*.cpp" "${_client}/LV2/*.cpp" "${_client}/Standalone/*.cpp")
set(_fingerprint "${_client}")
foreach(_file IN LISTS _patch _client_sources _extra_sources)
    file(SHA256 "${_file}" _file_hash)
    string(APPEND _fingerprint "${_file_hash}")
endforeach()
string(SHA256 _fingerprint "${_fingerprint}")
set(_stamp "${_copy_parent}/applied-${_fingerprint}")

if(NOT EXISTS "${_stamp}")
    file(REMOVE_RECURSE "${_copy_parent}")
    file(COPY "${_client}" DESTINATION "${_copy_parent}")
    if(_extra_sources)
        file(COPY ${_extra_sources} DESTINATION "${_copy}/VST3")
    endif()
    execute_process(
        COMMAND "${ORVALIS_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${_patch}"
        WORKING_DIRECTORY "${_copy}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _output
        ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
        file(REMOVE_RECURSE "${_copy_parent}")
        message(FATAL_ERROR "${_patch} no longer applies to ${_client}: the framework changed. "
                            "Check whether it still has these faults and update the patch.\n${_output}")
    endif()
    file(TOUCH "${_stamp}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_patch}" ${_client_sources} ${_extra_sources})

# Every client source comes from the copy, and targets that compile client code find the copy
# first on their include path (orvalis_use_patched_plugin_client), so each client header has one
# identity: clang and MSVC would otherwise include a header once from each tree.
foreach(_kind IN ITEMS utils VST VST3 AU AUv3 AAX Standalone Unity LV2 ARA)
    if(NOT TARGET juce_audio_plugin_client_${_kind})
        continue()
    endif()
    get_target_property(_sources juce_audio_plugin_client_${_kind} INTERFACE_SOURCES)
    set(_patched_sources)
    foreach(_source IN LISTS _sources)
        string(REPLACE "${_client}/" "${_copy}/" _source "${_source}")
        list(APPEND _patched_sources "${_source}")
    endforeach()
    set_target_properties(juce_audio_plugin_client_${_kind} PROPERTIES INTERFACE_SOURCES "${_patched_sources}")
endforeach()

foreach(_kind IN ITEMS VST3 LV2)
    get_target_property(_sources juce_audio_plugin_client_${_kind} INTERFACE_SOURCES)
    if(NOT _sources MATCHES "juce-patched")
        message(FATAL_ERROR "The ${_kind} client's sources are not under ${_client}: ${_sources}")
    endif()
endforeach()

set(ORVALIS_PATCHED_CLIENT_DIR "${_copy_parent}")

function(orvalis_use_patched_plugin_client)
    foreach(target IN LISTS ARGN)
        if(NOT TARGET ${target}) # a format this platform does not build
            continue()
        endif()
        target_include_directories(${target} BEFORE PRIVATE "${ORVALIS_PATCHED_CLIENT_DIR}")
    endforeach()
endfunction()

unset(_modules_dir)
unset(_client)
unset(_patch)
unset(_result)
unset(_output)
unset(_copy_parent)
unset(_copy)
unset(_stamp)
unset(_sources)
unset(_patched_sources)
unset(_source)
unset(_kind)
unset(_client_sources)
unset(_fingerprint)
unset(_file)
unset(_file_hash)
unset(_extra_sources)

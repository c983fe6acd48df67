# The framework's X11 window wakes the process at the display's rate (100 Hz when the display
# reports none) to look for work, even when a window has nothing to paint for hours; the patch
# lets that timer sleep while the window is idle (the patch files say how). The framework builds
# from a patched copy of juce_gui_basics in the build tree; the installed framework is never edited.
find_program(ORVALIS_PATCH_PROGRAM patch)
if(NOT ORVALIS_PATCH_PROGRAM)
    message(FATAL_ERROR "The framework patch needs the 'patch' program (Debian: patch; Windows: the one in "
                        "Git for Windows' usr/bin).")
endif()

get_target_property(_modules_dir juce_gui_basics INTERFACE_JUCE_MODULE_PATH)
if(NOT _modules_dir)
    message(FATAL_ERROR "Cannot find the framework's juce_gui_basics module to patch.")
endif()
set(_module "${_modules_dir}/juce_gui_basics")

# JUCE 8 renamed the native sources after their platform.
if(EXISTS "${_module}/native/juce_linux_Windowing.cpp")
    set(_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce7-window.patch")
else()
    set(_patch "${CMAKE_CURRENT_LIST_DIR}/patches/juce8-window.patch")
endif()

set(_copy_parent "${CMAKE_BINARY_DIR}/juce-patched-gui")
set(_copy "${_copy_parent}/juce_gui_basics")
# A new patch, another framework or a changed framework file all make a fresh copy.
file(GLOB_RECURSE _module_files "${_module}/*")
list(SORT _module_files)
set(_fingerprint "${_module}")
foreach(_file IN LISTS _patch _module_files)
    file(SHA256 "${_file}" _file_hash)
    string(APPEND _fingerprint "${_file_hash}")
endforeach()
string(SHA256 _fingerprint "${_fingerprint}")
set(_stamp "${_copy_parent}/applied-${_fingerprint}")

if(NOT EXISTS "${_stamp}")
    file(REMOVE_RECURSE "${_copy_parent}")
    file(COPY "${_module}" DESTINATION "${_copy_parent}")
    execute_process(
        COMMAND "${ORVALIS_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${_patch}"
        WORKING_DIRECTORY "${_copy}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _output
        ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
        file(REMOVE_RECURSE "${_copy_parent}")
        message(FATAL_ERROR "${_patch} no longer applies to ${_module}: the framework changed. "
                            "Check whether it still has this fault and update the patch.\n${_output}")
    endif()
    file(TOUCH "${_stamp}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_patch}")

# Only the module's own translation units come from the copy. They include the module's headers
# by relative path and nothing outside the module includes its sources, so every header still has
# one identity in each translation unit.
get_target_property(_sources juce_gui_basics INTERFACE_SOURCES)
set(_patched_sources)
foreach(_source IN LISTS _sources)
    string(REPLACE "${_module}/" "${_copy}/" _source "${_source}")
    list(APPEND _patched_sources "${_source}")
endforeach()
if(NOT _patched_sources MATCHES "juce-patched-gui")
    message(FATAL_ERROR "The sources of juce_gui_basics are not under ${_module}: ${_sources}")
endif()
set_target_properties(juce_gui_basics PROPERTIES INTERFACE_SOURCES "${_patched_sources}")

unset(_modules_dir)
unset(_module)
unset(_patch)
unset(_copy_parent)
unset(_copy)
unset(_module_files)
unset(_fingerprint)
unset(_file)
unset(_file_hash)
unset(_stamp)
unset(_result)
unset(_output)
unset(_sources)
unset(_patched_sources)
unset(_source)

# Fails when a source of the DSP library reaches, through any chain of includes, a header of the
# panel or of the framework's windowing and plug-in modules: the layer must build and link without
# them. The compiler lists each source's headers exactly as the build sees them.
#   CXX      the compiler
#   FLAGS    a file of the library's include directories and definitions, one per line
#   SOURCES  the library's sources, separated by '|'
string(REPLACE "|" ";" sources "${SOURCES}")
file(STRINGS "${FLAGS}" flags)
set(forbidden "/source/editor/|/juce_gui_basics/|/juce_gui_extra/|/juce_graphics/|/juce_events/|/juce_audio_processors/|/juce_audio_utils/|/X11/")
set(failures)
foreach(source IN LISTS sources)
    execute_process(COMMAND "${CXX}" -std=c++17 ${flags} -M "${source}"
        OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot list the headers of ${source}:\n${errors}")
    endif()
    string(REGEX MATCHALL "[^ \\\n]+" headers "${headers}")
    foreach(header IN LISTS headers)
        if(header MATCHES "${forbidden}")
            list(APPEND failures "${source} includes ${header}")
        endif()
    endforeach()
endforeach()
if(failures)
    list(JOIN failures "\n" failures)
    message(FATAL_ERROR "the DSP library includes headers above its layer:\n${failures}")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources of the DSP library checked")

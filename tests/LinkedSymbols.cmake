# Fails when a linked program holds any symbol matching FORBIDDEN: what a layer links is what ends
# up in the binary, whatever its headers say.
#   NM         the toolchain's nm
#   BINARY     the program
#   FORBIDDEN  an extended regular expression over demangled symbol names
execute_process(COMMAND "${NM}" -C "${BINARY}" COMMAND grep -E "${FORBIDDEN}"
    OUTPUT_VARIABLE found ERROR_VARIABLE errors RESULTS_VARIABLE results)
list(GET results 0 listed)
list(GET results 1 matched)
if(NOT listed EQUAL 0 OR matched GREATER 1)
    message(FATAL_ERROR "cannot read the symbols of ${BINARY}:\n${errors}")
endif()
if(matched EQUAL 0)
    string(REGEX MATCHALL "[^\n]+" lines "${found}")
    list(LENGTH lines count)
    list(SUBLIST lines 0 10 shown)
    list(JOIN shown "\n" shown)
    message(FATAL_ERROR "${BINARY} links ${count} symbols it must not, among them:\n${shown}")
endif()

# A stripped program, or the wrong file, would pass any such check.
execute_process(COMMAND "${NM}" -C "${BINARY}" COMMAND grep -c "juce::" OUTPUT_VARIABLE framework_symbols)
string(STRIP "${framework_symbols}" framework_symbols)
if(framework_symbols LESS 100)
    message(FATAL_ERROR "${BINARY} lists ${framework_symbols} of the framework's symbols: stripped, or not the program meant")
endif()

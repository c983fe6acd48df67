# Fails when a linked program holds any symbol matching FORBIDDEN: what a layer links is what ends
# up in the binary, whatever its headers say.
#   NM         the toolchain's nm
#   BINARY     the program
#   FORBIDDEN  a regular expression over demangled symbol names
execute_process(COMMAND "${NM}" -C "${BINARY}" OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list the symbols of ${BINARY}:\n${errors}")
endif()
string(REGEX MATCHALL "[^\n]*(${FORBIDDEN})[^\n]*" found "${symbols}")
list(LENGTH found count)
if(count GREATER 0)
    list(SUBLIST found 0 10 shown)
    list(JOIN shown "\n" shown)
    message(FATAL_ERROR "${BINARY} links ${count} symbols it must not, among them:\n${shown}")
endif()
string(LENGTH "${symbols}" size)
if(size LESS 1000)
    message(FATAL_ERROR "${BINARY} lists almost no symbols: stripped, or not the program meant")
endif()

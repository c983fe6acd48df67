# Runs the Windows module info tool under the emulator on the Windows bundle and compares what it
# writes with the moduleinfo.json the bundle carries.
#   -DEMULATOR=wine64 -DTOOL=orvalis-moduleinfo.exe -DBUNDLE=dir -DROOT=Z: -DOUTPUT=file
cmake_minimum_required(VERSION 3.22)

set(shipped "${BUNDLE}/Contents/Resources/moduleinfo.json")
if(NOT EXISTS "${shipped}")
    message(FATAL_ERROR "the bundle has no ${shipped}")
endif()
file(REMOVE "${OUTPUT}")
string(REPLACE "/" "\\" bundle "${ROOT}${BUNDLE}")
string(REPLACE "/" "\\" output "${ROOT}${OUTPUT}")
# Into files, not pipes: Wine's desktop process inherits the handles and would hold a pipe open.
execute_process(COMMAND ${EMULATOR} "${TOOL}" "${bundle}" "${output}" RESULT_VARIABLE result
    OUTPUT_FILE "${OUTPUT}.log" ERROR_FILE "${OUTPUT}.log")
if(NOT result EQUAL 0)
    file(READ "${OUTPUT}.log" log)
    message(FATAL_ERROR "the tool failed (${result}): ${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUTPUT}" "${shipped}" RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
    message(FATAL_ERROR "${shipped} is not what the Windows module says (${OUTPUT})")
endif()

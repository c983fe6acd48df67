# Makes the Debian package from the build tree and unpacks it into ROOT/root, as dpkg would
# install it: cmake -DBUILD_DIR=... -DROOT=... -DCPACK=... -P MakeAndUnpack.cmake
file(REMOVE_RECURSE "${ROOT}")
execute_process(COMMAND "${CPACK}" -G DEB -B "${ROOT}/cpack" WORKING_DIRECTORY "${BUILD_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cpack failed:\n${output}")
endif()

file(GLOB packages "${ROOT}/cpack/orvalis_*_amd64.deb" "${ROOT}/cpack/orvalis_*_arm64.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one orvalis_<version>_<arch>.deb, found: ${packages}")
endif()
file(COPY_FILE "${packages}" "${ROOT}/orvalis.deb")
execute_process(COMMAND dpkg -x "${ROOT}/orvalis.deb" "${ROOT}/root" COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "unpacked ${packages} into ${ROOT}/root")

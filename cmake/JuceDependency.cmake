# JUCE comes from the system package, or from a checkout (JUCE 8 on Windows and macOS).
set(ORVALIS_JUCE_DIR "" CACHE PATH "A JUCE checkout to build with instead of the installed package")

if(ORVALIS_JUCE_DIR)
    add_subdirectory("${ORVALIS_JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE" EXCLUDE_FROM_ALL)
else()
    # Debian's version file accepts only an exact match, so no version is asked for.
    find_package(JUCE CONFIG REQUIRED)
endif()

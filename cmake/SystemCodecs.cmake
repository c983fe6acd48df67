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

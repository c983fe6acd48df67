# The engine's four-voice lanes: header-only, SSE2 on x86-64 and NEON on 64-bit ARM.
# Only its headers are taken: Debian's package names an xtl target it does not depend on.
# A cross build names a folder holding only xsimd's headers: the package's own target names the
# host's whole include folder.
set(ORVALIS_XSIMD_INCLUDE_DIR "" CACHE PATH "A folder holding xsimd's headers alone, for cross builds")
if(ORVALIS_XSIMD_INCLUDE_DIR)
    set(ORVALIS_XSIMD_INCLUDES ${ORVALIS_XSIMD_INCLUDE_DIR})
else()
    find_package(xsimd CONFIG REQUIRED)
    get_target_property(ORVALIS_XSIMD_INCLUDES xsimd INTERFACE_INCLUDE_DIRECTORIES)
endif()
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

# The sanitizers and the fuzzers' coverage reach every target made after this, the framework's
# libraries included.
if(ORVALIS_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "ORVALIS_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

if(ORVALIS_TSAN)
    if(ORVALIS_SANITIZE OR ORVALIS_FUZZ)
        message(FATAL_ERROR "ORVALIS_TSAN cannot be combined with ORVALIS_SANITIZE or ORVALIS_FUZZ")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

if(ORVALIS_SANITIZE)
    # Shifting a negative value left is defined since C++20 and JUCE's FLAC reader relies on it.
    add_compile_options(-fsanitize=address,undefined -fno-sanitize=shift-base -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

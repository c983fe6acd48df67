# Bit-exact single-precision maths wherever the compiler could fuse or reorder.
add_library(orvalis_warnings INTERFACE)
target_link_libraries(orvalis_warnings INTERFACE juce::juce_recommended_warning_flags)
if(NOT MSVC)
    target_compile_options(orvalis_warnings INTERFACE -ffp-contract=off)
endif()

# Warnings in our own sources stop the build: every target of ours links this, and no framework
# source is compiled in a target of ours.
if(ORVALIS_WERROR)
    target_compile_options(orvalis_warnings INTERFACE $<IF:$<CXX_COMPILER_ID:MSVC>,/WX,-Werror>)
endif()

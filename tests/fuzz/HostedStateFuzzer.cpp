// libFuzzer over the built plug-ins' state restore, through the framework's hosting: see
// HostedStateFuzzing.h for what an input holds.

#include "HostedStateFuzzing.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// A host restores state on its message thread; this one is it for the whole run. It is never
// shut down: at exit the loaded modules and JUCE's statics go in no dependable order.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (const auto failure = hosted::restoreDamagedState (data, size); ! failure.empty())
    {
        std::fprintf (stderr, "hosted state fuzzer: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}

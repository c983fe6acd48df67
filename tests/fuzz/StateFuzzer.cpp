// Feeds arbitrary bytes to the state restore, then checks what a host would rely on: every
// parameter inside its range, and a saved block that restores to the same values.

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
std::vector<float> plainValues (VornelProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
    return values;
}

void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);
extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed);

// Byte mutations never build deep nesting, which the XML parser recurses on: now and then a run
// of start tags goes in somewhere instead.
extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    if (seed % 8 != 0 || size >= maxSize)
        return LLVMFuzzerMutate (data, size, maxSize);

    static constexpr char tag[] = "<a>";
    const auto at = (size_t) (seed >> 3) % (size + 1);
    const auto runLength = std::min ((size_t) (seed >> 3) % 60000 + 1, (maxSize - size) / 3) * 3;
    std::memmove (data + at + runLength, data + at, size - at);
    for (size_t i = 0; i < runLength; ++i)
        data[at + i] = (uint8_t) tag[i % 3];
    return size + runLength;
}

// A host restores state on its message thread; give the processors one for the whole run.
// It is never shut down: at exit JUCE's own statics may already be gone.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    VornelProcessor processor;
    processor.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));

    for (auto* p : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        const float normalised = ranged->getValue();
        const float value = ranged->convertFrom0to1 (normalised);
        const auto& range = ranged->getNormalisableRange();
        require (normalised >= 0.0f && normalised <= 1.0f, "normalised value outside 0..1");
        require (value >= range.start && value <= range.end, "plain value outside its range");
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    VornelProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto expected = plainValues (processor);
    const auto actual = plainValues (reloaded);
    for (size_t i = 0; i < expected.size(); ++i)
        if (actual[i] != expected[i])
            std::fprintf (stderr, "parameter %d: saved %.9g, restored %.9g\n", (int) i, (double) expected[i],
                          (double) actual[i]);
    if (actual != expected)
        std::fprintf (
            stderr, "saved: %s\n",
            juce::String::fromUTF8 ((const char*) saved.getData() + 8, (int) saved.getSize() - 9).toRawUTF8());
    require (actual == expected, "a saved state restores to other values");
    require (reloaded.getCurrentProgram() == processor.getCurrentProgram(), "a saved state restores another program");
    return 0;
}

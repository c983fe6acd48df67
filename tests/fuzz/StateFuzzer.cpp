// Feeds arbitrary bytes to the state restore, then checks what a host would rely on: every
// parameter inside its range, and a saved block that restores to the same values.

#include "processor/PluginProcessor.h"

#include <cstdlib>

namespace
{
std::vector<float> plainValues (VornelProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
    return values;
}

void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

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
        require (normalised >= 0.0f && normalised <= 1.0f);
        require (value >= range.start && value <= range.end);
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    VornelProcessor reloaded;
    reloaded.setStateInformation (saved.getData(), (int) saved.getSize());
    require (plainValues (reloaded) == plainValues (processor));
    require (reloaded.getCurrentProgram() == processor.getCurrentProgram());
    return 0;
}

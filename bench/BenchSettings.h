#pragma once

#include "processor/PluginProcessor.h"

/** What the benchmarks share: the rate, settings made as a host makes them, and noise. */
namespace bench
{
inline constexpr double sampleRate = 48000.0;

inline void setPlain (VornelProcessor& processor, const char* id, float value)
{
    auto* p = processor.parameterState.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

/** Twelve stages in series, colour, the full opto lag and the most feedback. */
inline void useHeaviest (VornelProcessor& processor)
{
    setPlain (processor, "stages", 1.0f);
    setPlain (processor, "routing", 0.0f);
    setPlain (processor, "colour", 0.5f);
    setPlain (processor, "opto", 1.0f);
    setPlain (processor, "a_fb", 0.95f);
    setPlain (processor, "b_fb", 0.95f);
}

inline void fillNoise (juce::AudioBuffer<float>& buffer, int seed)
{
    juce::Random random (seed);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
}

inline void prepare (VornelProcessor& processor, int blockSize)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}
} // namespace bench

#include "AudioPath.h"

#include <algorithm>

int AudioPath::prepare (double sampleRate, int maximumBlockSize, const EngineInput& input)
{
    // A host's 0 Hz, NaN or infinity would make every coefficient NaN or every ramp stand
    // still: until it gives a rate the engine is made for, the input goes through as it is.
    usableRate.store (PhaserEngine::isUsableSampleRate (sampleRate));
    if (! usableRate.load())
        return 0;

    engine.prepare (sampleRate, std::max (maximumBlockSize, 1), input.cleanColour);
    // Every start, a host's bounce included, is heard from its first sample at the settings,
    // the host's own bypass among them.
    engine.settle (input);
    return latencyFor (input.cleanColour);
}

int AudioPath::latencyFor (bool cleanColour) const noexcept
{
    return cleanColour && isUsableRate() ? engine.cleanColourLatency() : 0;
}

BlockMeters AudioPath::process (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs,
                                const EngineInput& input, const Transport& transport) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    numOutputs = std::min (numOutputs, numChannels);

    if (numInputs == 1 && numOutputs >= 2 && numSamples > 0 && ! buffer.hasBeenCleared())
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);

    if (! isUsableRate())
        return {};

    float* left = numChannels > 0 && numSamples > 0 ? buffer.getWritePointer (0) : nullptr;
    float* right = numOutputs >= 2 && numSamples > 0 ? buffer.getWritePointer (1) : nullptr;
    return engine.process (input, transport, left, right, numSamples);
}

Transport AudioPath::transportOf (juce::AudioPlayHead* head)
{
    Transport transport;
    if (head == nullptr)
        return transport;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return transport;

    transport.bpm = position->getBpm().orFallback (120.0);
    transport.ppq = position->getPpqPosition().orFallback (0.0);
    transport.isPlaying = position->getIsPlaying();
    return transport;
}

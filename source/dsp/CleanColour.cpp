#include "CleanColour.h"

#include "SameNumber.h"

CleanColour::CleanColour()
    : oversampling (std::make_unique<juce::dsp::Oversampling<float>> (2))
{
    // Two 2× stages of equiripple half-band FIRs, as steep as the framework makes them at its
    // best, but for the second stage's way down: a step steeper there makes the whole delay
    // exactly 60 samples. A fractional remainder would need the framework's all-pass, whose
    // delay changes with frequency, and the dry path could no longer line up by a plain delay.
    using Filter = juce::dsp::Oversampling<float>;
    oversampling->addOversamplingStage (Filter::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
    oversampling->addOversamplingStage (Filter::filterHalfBandFIREquiripple, 0.10f, -80.0f, 0.12f, -70.0f);

    const auto delay = oversampling->getLatencyInSamples();
    latencySamples = juce::roundToInt (delay);
    jassert (isSameNumber ((float) latencySamples, delay));
}

void CleanColour::prepare (double sampleRate, int maxBlock)
{
    juce::ignoreUnused (sampleRate); // the filters are set relative to the rate
    blockCapacity = std::max (1, maxBlock);
    oversampling->initProcessing ((size_t) blockCapacity);

    for (auto& delay : delays)
        delay.ring.assign ((std::size_t) latencySamples + 1, 0.0f);
    reset();
}

void CleanColour::reset() noexcept
{
    if (oversampling != nullptr)
        oversampling->reset();
    for (auto& delay : delays)
    {
        std::fill (delay.ring.begin(), delay.ring.end(), 0.0f);
        delay.position = 0;
    }
}

void CleanColour::Delay::process (float* samples, int numSamples) noexcept
{
    const auto length = ring.size();
    if (length < 2)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        // The slot about to be written holds the sample from `length - 1` samples ago.
        const auto delayed = ring[(position + 1) % length];
        ring[position] = samples[i];
        position = (position + 1) % length;
        samples[i] = delayed;
    }
}

void CleanColour::process (float* left, float* right, const float* colour, const std::array<float*, 4>& alongside,
                           int numSamples) noexcept
{
    jassert (numSamples <= blockCapacity);

    float* channels[] { left, right };
    juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numSamples);
    auto up = oversampling->processSamplesUp (block);

    const auto factor = (int) oversampling->getOversamplingFactor();
    for (size_t channel = 0; channel < 2; ++channel)
    {
        auto* samples = up.getChannelPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            if (colour[i] <= colourThreshold)
                continue;
            if (! isSameNumber (colour[i], stage.colour))
                stage = ColourStage { colour[i] };
            for (int k = 0; k < factor; ++k)
                samples[i * factor + k] = stage.process (samples[i * factor + k]);
        }
    }
    oversampling->processSamplesDown (block);

    for (std::size_t i = 0; i < delays.size(); ++i)
        delays[i].process (alongside[i], numSamples);
}

/*
 * Drives a VornelProcessor the way a host does and makes the audio to feed it. Parameter writes
 * look the parameter up by id and go through its normalised value, while reads take the plain
 * value from the parameter state. A processor has to be laid out and prepared before a block goes
 * through it. The signals come from fixed seeds, so a failing test fails the same way on the next
 * run.
 */
#pragma once

#include "dsp/SameNumber.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace testing_support
{
// An unknown id throws with the id in the message, so a misspelt one fails its test by name
// instead of through a null pointer.
inline juce::RangedAudioParameter& parameter (VornelProcessor& processor, const char* id)
{
    auto* p = processor.parameterState.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error (std::string ("no parameter ") + id);
    return *p;
}

/** Sets a plain value the way a host does: through the normalised value. */
inline void setPlain (VornelProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameter (processor, id);
    // The conversion snaps to the parameter's legal values, so a number outside the range or
    // between steps arrives as the nearest legal one.
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

// The id must exist: unlike parameter(), nothing is checked before the load.
inline float plain (VornelProcessor& processor, const char* id)
{
    return processor.parameterState.getRawParameterValue (id)->load();
}

/** Every parameter's plain value, in host order. */
inline std::vector<float> allPlainValues (VornelProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
    return values;
}

/** A processor laid out and prepared as a host would. */
inline std::unique_ptr<VornelProcessor> preparedProcessor (double sampleRate = 48000.0, int numIns = 2, int numOuts = 2,
                                                           int blockSize = 512)
{
    auto processor = std::make_unique<VornelProcessor>();
    // The layout is set before preparing, so prepareToPlay already sees the final channel counts.
    processor->setPlayConfigDetails (numIns, numOuts, sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** Play head whose answers a test sets directly. */
struct FakePlayHead final : juce::AudioPlayHead
{
    FakePlayHead() = default;
    // The framework's play head has no state to copy, and its implicit copy is deprecated.
    FakePlayHead (const FakePlayHead& other)
        : juce::AudioPlayHead(),
          info (other.info)
    {
    }
    FakePlayHead& operator= (const FakePlayHead& other)
    {
        info = other.info;
        return *this;
    }

    juce::Optional<PositionInfo> getPosition() const override { return info; }
    // Empty until a test fills it, which the processor sees as a host that reports no position.
    juce::Optional<PositionInfo> info;

    static FakePlayHead playing (double bpm, double ppq, bool isPlaying = true)
    {
        FakePlayHead head;
        PositionInfo position;
        position.setBpm (bpm);
        position.setPpqPosition (ppq);
        position.setIsPlaying (isPlaying);
        head.info = position;
        return head;
    }
};

inline void process (VornelProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** Runs silence (or a constant) long enough for every ramp to arrive. */
inline void settle (VornelProcessor& processor, int numChannels = 2, double seconds = 0.2, double sampleRate = 48000.0)
{
    juce::AudioBuffer<float> buffer (numChannels, 256);
    // Rounded up to whole blocks: 0.2 s at 48000 Hz is 9600 samples, or 37.5 blocks, so 38 run.
    const int blocks = (int) std::ceil (seconds * sampleRate / 256.0);
    for (int b = 0; b < blocks; ++b)
    {
        // Processing writes its output into the same buffer, so it is cleared again before the
        // next block.
        buffer.clear();
        process (processor, buffer);
    }
}

inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, juce::int64 seed = 7, float level = 0.5f)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    // The channels take successive stretches of one random sequence, so they differ from each
    // other.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * level);
    return buffer;
}

/** Chords with a noise burst, at about -6 dBFS, so the voices see tones, edges and silence. */
inline juce::AudioBuffer<float> chordsWithBursts (int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (11);
    for (int i = 0; i < numSamples; ++i)
    {
        const double t = i / sampleRate;
        // A burst lasts 2000 samples in each 10000: samples 0 to 1999, then 10000 to 11999. It
        // adds at most 0.2 to a chord of at most 0.3, hence a peak near 0.5.
        const float burst = (i / 2000) % 5 == 0 ? (random.nextFloat() - 0.5f) * 0.4f : 0.0f;
        const float chord = (float) (0.12 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) +
                                     0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 164.8 * t) +
                                     0.08 * std::sin (2.0 * juce::MathConstants<double>::pi * 246.9 * t));
        buffer.setSample (0, i, chord + burst);
        // A quieter chord and an inverted burst keep the two channels from being equal.
        buffer.setSample (1, i, chord * 0.8f - burst);
    }
    return buffer;
}

inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return true;
}
} // namespace testing_support

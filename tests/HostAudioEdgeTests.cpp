// Audio at the edges of what hosts send the built plug-in: faulty samples, sample rates from 8 to
// 384 kHz, blocks of any size or none, and one channel, through the framework's own hosting.

#include "HostedPlugins.h"
#include "dsp/SameNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace hosted;

namespace
{
// Plays a 220 Hz tone through two hosted instances of the plug-in, one of which may have its block
// 3 overwritten with a faulty value. The output of that instance has to be finite in each block,
// and from block 5 on its level must be close to that of the other. The phase counts samples and
// is carried by reference from block to block, so the tone runs on without a jump whatever the
// sizes, and a block of none leaves it where it was.
juce::AudioBuffer<float> sine (int numChannels, int numSamples, double sampleRate, int64_t& phase)
{
    juce::AudioBuffer<float> block (numChannels, numSamples);
    for (int i = 0; i < numSamples; ++i, ++phase)
        for (int c = 0; c < numChannels; ++c)
            block.setSample (
                c, i,
                0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * (double) phase / sampleRate));
    return block;
}

// Over all channels together. The count is held to at least 1, so an empty block gives 0 and not a
// division by zero.
float rms (const juce::AudioBuffer<float>& block)
{
    double sum = 0;
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            sum += (double) block.getSample (c, i) * block.getSample (c, i);
    return (float) std::sqrt (sum / std::max (1, block.getNumChannels() * block.getNumSamples()));
}

bool allFinite (const juce::AudioBuffer<float>& block)
{
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (block.getSample (c, i)))
                return false;
    return true;
}

struct AudioEdge
{
    const char* name;
    double sampleRate;
    int numChannels;
    std::vector<int> blockSizes;
    float badSample; // written over the whole of block 3; 0 for none
};
} // namespace

TEST (HostBoundary, AudioAtTheEdgesStaysFiniteAndRecoversWithinABlock)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    // Ten blocks of 512 each; with braces this would be a list of two blocks, 10 and 512 long.
    const std::vector<int> steady (10, 512);
    const std::vector<AudioEdge> cases {
        { "NaN input", 48000, 2, steady, nan },
        { "+Inf input", 48000, 2, steady, inf },
        { "-Inf input", 48000, 2, steady, -inf },
        { "subnormal input", 48000, 2, steady, 1.0e-40f },
        { "+1e30 input", 48000, 2, steady, 1.0e30f },
        { "-1e30 input", 48000, 2, steady, -1.0e30f },
        { "NaN input, mono", 48000, 1, steady, nan },
        { "8 kHz", 8000, 2, steady, 0 },
        { "22.05 kHz", 22050, 2, steady, 0 },
        { "44.1 kHz", 44100, 2, steady, 0 },
        { "192 kHz", 192000, 2, steady, 0 },
        { "384 kHz", 384000, 2, steady, 0 },
        { "384 kHz, NaN input", 384000, 2, steady, nan },
        { "blocks of 1 to 8192, and none", 48000, 2, { 1, 7, 8192, 0, 33, 4096, 2, 512, 0, 1000, 8192, 3 }, 0 },
        { "varying blocks, Inf input", 48000, 2, { 1, 8192, 3, 1, 0, 640, 2048, 64, 8192 }, inf },
        { "mono", 44100, 1, steady, 0 },
    };

    for (const auto& edge : cases)
    {
        SCOPED_TRACE (edge.name);
        const int maxBlock = *std::max_element (edge.blockSizes.begin(), edge.blockSizes.end());
        auto instance = load (Format::vst3, edge.sampleRate, maxBlock);
        auto reference = load (Format::vst3, edge.sampleRate, maxBlock);

        if (edge.numChannels == 1)
        {
            for (auto* plugin : { instance.get(), reference.get() })
            {
                // The layout is changed while the plug-in is released and then prepared again,
                // since buses are not to change during playback. Both instances get it, or their
                // levels could not be compared.
                plugin->releaseResources();
                const auto mono = juce::AudioChannelSet::mono();
                ASSERT_TRUE (plugin->setBusesLayout ({ { mono }, { mono } }));
                plugin->prepareToPlay (edge.sampleRate, maxBlock);
            }
        }

        juce::MidiBuffer midi;
        int64_t phase = 0;
        for (size_t b = 0; b < edge.blockSizes.size(); ++b)
        {
            SCOPED_TRACE ("block " + std::to_string (b));
            auto input = sine (edge.numChannels, edge.blockSizes[b], edge.sampleRate, phase);
            // Copied before the bad samples go in, so both instances hear the same tone apart from
            // block 3.
            auto clean = input;
            const bool isBad = b == 3 && ! isSameNumber (edge.badSample, 0.0f);
            if (isBad)
                for (int c = 0; c < edge.numChannels; ++c)
                    juce::FloatVectorOperations::fill (input.getWritePointer (c), edge.badSample,
                                                       input.getNumSamples());

            instance->processBlock (input, midi);
            reference->processBlock (clean, midi);
            ASSERT_TRUE (allFinite (input));

            // Once a block has passed after the bad input, the effect sounds as if it had never
            // been there: as an instance that was given the clean signal all along.
            if (! isSameNumber (edge.badSample, 0.0f) && b >= 5 && input.getNumSamples() >= 256)
            {
                const auto level = rms (input), expected = rms (clean);
                // Levels and not samples, with 12 percent of leeway and a small floor: an expected
                // 0.15 allows 0.019 either way.
                EXPECT_NEAR (level, expected, 0.12f * expected + 1.0e-3f);
            }
        }
    }
}

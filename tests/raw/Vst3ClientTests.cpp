// The built VST3's client as hosts lay out a block's buffers: its own short way for a stereo
// insert must sound exactly as the framework's remapping does.

#include "RawHosts.h"

#include <gtest/gtest.h>

#include <random>

TEST (Vst3Client, AnInsertSoundsTheSameWhereverTheHostPutsItsOutput)
{
    // Output buffers of their own and output over the input both take the short way (the input
    // copied to the output, or not at all); output over the input with the channels swapped
    // must not, or the first channel's copy would overwrite the second's input before it is read.
    using Output = raw::Vst3Host::Output;
    raw::Vst3Host separate (ORVALIS_VST3_PATH, 48000.0, 512, Output::separate),
        overInput (ORVALIS_VST3_PATH, 48000.0, 512, Output::overInput),
        crossed (ORVALIS_VST3_PATH, 48000.0, 512, Output::overInputCrossed);

    std::mt19937 random (3);
    std::uniform_real_distribution<float> sample (-0.5f, 0.5f);
    for (int block = 0; block < 60; ++block)
    {
        const int numSamples = block % 7 == 3 ? 1 : block % 5 == 1 ? 512 : 64;
        // The first channel louder than the second, so a swap or an overwrite shows.
        std::vector<float> left ((size_t) numSamples), right ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
        {
            left[(size_t) i] = sample (random);
            right[(size_t) i] = 0.25f * sample (random);
        }
        for (auto* host : { &separate, &overInput, &crossed })
        {
            std::copy (left.begin(), left.end(), host->input[0].begin());
            std::copy (right.begin(), right.end(), host->input[1].begin());
            host->prepareBlock (numSamples, {});
            ASSERT_EQ (host->processPrepared(), 0);
        }
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
            {
                const float expected = separate.outputChannel (c)[i];
                ASSERT_EQ (overInput.outputChannel (c)[i], expected)
                    << "block " << block << ", channel " << c << ", sample " << i;
                ASSERT_EQ (crossed.outputChannel (c)[i], expected)
                    << "block " << block << ", channel " << c << ", sample " << i;
            }
    }
    // The sound is not silence, so the comparison compared something.
    EXPECT_NE (separate.outputChannel (0)[0], 0.0f);
}

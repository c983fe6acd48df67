// Digital silence, once every voice and filter has rung out, skips the voices. Everything else
// moves on as if they had run, so whatever follows is what it would have been: each case here
// plays one engine that sleeps beside one that never does.

#include "dsp/PhaserEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ORVALIS_SLOW_BUILD 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ORVALIS_SLOW_BUILD 1
 #endif
#endif
#ifndef ORVALIS_SLOW_BUILD
 #define ORVALIS_SLOW_BUILD 0
#endif

namespace
{
constexpr double sampleRate = 48000.0;

// The sanitizers' builds run the engine hundreds of times slower: minutes of audio there would
// take hours, and the shorter cases below take the same paths.
constexpr bool slowBuild = ORVALIS_SLOW_BUILD != 0;
constexpr double silenceSeconds = 60.0;
constexpr float mostFeedback = 0.95f;

/** The most there is to ring out: the full lag, colour and the most feedback, both phasors
    swept at different rates.
*/
EngineInput heaviest (Routing routing, int numStages, bool sync, bool clean = false)
{
    EngineInput input;
    input.routing = routing;
    input.numStages = numStages;
    input.opto = 1.0f;
    input.colour = 0.5f;
    input.cleanColour = clean;
    input.a.feedback = input.b.feedback = mostFeedback;
    input.a.sync = input.b.sync = sync;
    input.a.rateHz = 3.7f;
    input.b.rateHz = 0.45f;
    input.b.division = 2;
    input.b.square = true;
    return input;
}

/** What one block is made of. */
enum class Sound
{
    music,
    silence,
    oneLoudSample, // silence but for one full-scale sample in the middle
    notANumber     // silence but for one NaN
};

std::vector<float> soundOf (Sound sound, int length, juce::Random& random)
{
    std::vector<float> samples ((size_t) length, 0.0f);
    switch (sound)
    {
        case Sound::music:
            for (auto& s : samples)
                s = random.nextFloat() * 0.5f - 0.25f;
            break;
        case Sound::oneLoudSample: samples[(size_t) length / 2] = 1.0f; break;
        case Sound::notANumber: samples[(size_t) length / 2] = std::numeric_limits<float>::quiet_NaN(); break;
        case Sound::silence: break;
    }
    return samples;
}

/** Two engines, one that sleeps and one that never does, fed the same blocks. */
struct SideBySide
{
    std::unique_ptr<PhaserEngine> sleeping = std::make_unique<PhaserEngine>();
    std::unique_ptr<PhaserEngine> awake = std::make_unique<PhaserEngine>();
    EngineInput input;
    Transport transport;
    juce::Random random { 7 };
    float largestDifference = 0.0f;
    int blocksSlept = 0;

    explicit SideBySide (const EngineInput& settings)
        : input (settings)
    {
        awake->sleepsOnSilence = false;
        for (auto* engine : { sleeping.get(), awake.get() })
        {
            engine->prepare (sampleRate, 512, input.cleanColour);
            engine->settle (input);
        }
    }

    /** One block of each side, stereo or (with `mono`) one channel; compares what comes out
        and what the panel is given.
    */
    void play (Sound sound, int length, bool mono = false)
    {
        const juce::ScopedNoDenormals noDenormals;
        const auto left = soundOf (sound, length, random);
        const auto right = soundOf (sound, length, random);
        auto outL = left, outR = right, expectedL = left, expectedR = right;

        const auto heard = sleeping->process (input, transport, outL.data(), mono ? nullptr : outR.data(), length);
        const auto meant =
            awake->process (input, transport, expectedL.data(), mono ? nullptr : expectedR.data(), length);
        blocksSlept += sleeping->isAsleep() ? 1 : 0;
        EXPECT_FALSE (awake->isAsleep());

        for (size_t i = 0; i < (size_t) length; ++i)
            for (const auto difference : { outL[i] - expectedL[i], outR[i] - expectedR[i] })
                largestDifference =
                    std::max (largestDifference, std::isnan (difference) ? 1.0f : std::abs (difference));
        for (const auto difference : { heard.inputPeak - meant.inputPeak, heard.outputPeakL - meant.outputPeakL,
                                       heard.outputPeakR - meant.outputPeakR, heard.positionA - meant.positionA,
                                       heard.positionB - meant.positionB })
            largestDifference = std::max (largestDifference, std::abs (difference));

        if (transport.isPlaying)
            transport.ppq += length / sampleRate * transport.bpm / 60.0;
    }

    void playFor (Sound sound, double seconds, int blockSize = 512)
    {
        for (auto left = (int) (seconds * sampleRate); left > 0; left -= blockSize)
            play (sound, std::min (blockSize, left));
    }
};

const char* nameOf (Routing routing)
{
    static const char* const names[] { "Series", "Parallel", "Stereo", "Dual In" };
    return names[choiceIndex (routing)];
}
} // namespace

TEST (SilenceSleep, EveryRoutingRingsOutToExactZeroAndSleeps)
{
    if (slowBuild)
        GTEST_SKIP() << "minutes of audio: too long for a sanitizer's build";
    // Flushed to zero, every chain rings out to exact zeros in the end; the time it takes is
    // printed for the performance page. Held at the bottom of the sweep, the sections ring
    // longest.
    enum class Variant
    {
        swept,
        clean,
        heldAtTheBottom
    };
    static const char* const variantNames[] { "", ", clean colour", ", held at the bottom" };
    for (const auto variant : { Variant::swept, Variant::clean, Variant::heldAtTheBottom })
        for (const int numStages : { 6, 12 })
            for (const auto routing : { Routing::series, Routing::parallel, Routing::stereo, Routing::dualIn })
            {
                const char* const variantName = variantNames[(int) variant];
                SCOPED_TRACE (testing::Message() << nameOf (routing) << ", " << numStages << " stages" << variantName);
                auto settings = heaviest (routing, numStages, false, variant == Variant::clean);
                if (variant == Variant::heldAtTheBottom)
                {
                    settings.aSweep = 1; // both pedals
                    settings.bSweep = 2;
                    settings.a.centre = settings.b.centre = 0.0f;
                }
                SideBySide engines (settings);
                engines.playFor (Sound::music, 1.0);

                constexpr double longestWait = 60.0;
                int samples = 0;
                while (engines.blocksSlept == 0 && samples < (int) (longestWait * sampleRate))
                {
                    engines.play (Sound::silence, 512);
                    samples += 512;
                }
                ASSERT_GT (engines.blocksSlept, 0) << "still ringing " << longestWait << " s after the music";
                std::printf ("[ rings out ] %-8s %2d stages%s: %.2f s\n", nameOf (routing), numStages, variantName,
                             (samples - 512) / sampleRate);

                // Asleep it stays, and no sample it gave differs from the engine that never slept.
                engines.playFor (Sound::silence, 1.0);
                EXPECT_EQ (engines.blocksSlept, 1 + (int) std::ceil (sampleRate / 512));
                EXPECT_EQ (engines.largestDifference, 0.0f);
            }
}

class SilenceSleepInEachRouting : public testing::TestWithParam<Routing>
{
};

TEST_P (SilenceSleepInEachRouting, MusicAfterTwoMinutesOfSilenceIsWhatItWouldHaveBeen)
{
    if (slowBuild)
        GTEST_SKIP() << "minutes of audio: too long for a sanitizer's build";
    // Power and bypass switched while asleep keep their crossfade moving; a tempo lock keeps its
    // place in the song.
    enum class Switch
    {
        none,
        powerOff,
        bypassOnAndOff
    };
    const auto routing = GetParam();
    for (const int numStages : { 6, 12 })
        for (const bool sync : { false, true })
            for (const auto change : { Switch::none, Switch::powerOff, Switch::bypassOnAndOff })
            {
                SCOPED_TRACE (testing::Message() << nameOf (routing) << ", " << numStages << " stages, tempo lock "
                                                 << (sync ? "on" : "off") << ", switch " << (int) change);
                SideBySide engines (heaviest (routing, numStages, sync));
                engines.transport = { 97.0, 3.25, true };
                engines.playFor (Sound::music, 1.0);
                engines.playFor (Sound::silence, silenceSeconds);
                if (change != Switch::none)
                    engines.input.dry = true;
                engines.playFor (Sound::silence, 0.01);
                if (change == Switch::bypassOnAndOff)
                    engines.input.dry = false;
                engines.playFor (Sound::silence, silenceSeconds);
                engines.playFor (Sound::music, 1.0);

                EXPECT_GT (engines.blocksSlept, (int) ((2.0 * silenceSeconds - 20.0) * sampleRate / 512));
                EXPECT_LE (engines.largestDifference, 1.0e-6f);
            }
}

namespace
{
std::string routingName (const testing::TestParamInfo<Routing>& routing)
{
    static const char* const names[] { "Series", "Parallel", "Stereo", "DualIn" };
    return names[choiceIndex (routing.param)];
}
} // namespace

INSTANTIATE_TEST_SUITE_P (SilenceSleep, SilenceSleepInEachRouting,
                          testing::Values (Routing::series, Routing::parallel, Routing::stereo, Routing::dualIn),
                          routingName);

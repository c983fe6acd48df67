// What a host sends when it breaks its own promises: blocks longer than the maximum it
// announced, parameter values that are not numbers, sample rates no engine can run at. Each is
// driven through the built plug-ins with the framework's own hosting, beside an instance that
// was given what a careful host gives, and the two must sound the same.

#include "HostedPlugins.h"
#include "TestHelpers.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace hosted;
using testing_support::allFinite;

namespace
{
struct UnloadAtTheEnd final : testing::Environment
{
    void TearDown() override { unloadAll(); }
};
[[maybe_unused]] auto* const unloadAtTheEnd = testing::AddGlobalTestEnvironment (new UnloadAtTheEnd);

constexpr double rate = 48000.0;

/** A transport that plays at 128 BPM, moved on by the samples of each block. */
struct PlayingTransport final : juce::AudioPlayHead
{
    juce::int64 samples = 12345;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (128.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / rate);
        info.setPpqPosition ((double) samples / rate * 128.0 / 60.0);
        info.setPpqPositionOfLastBarStart (0.0);
        return info;
    }
};

juce::AudioBuffer<float> music (int numSamples, juce::int64 start)
{
    juce::AudioBuffer<float> block (2, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (double) (start + i) / rate;
        block.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
        block.setSample (1, i, (float) (0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 330.0 * t)));
    }
    return block;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;
    for (int c = 0; c < a.getNumChannels(); ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            const auto d = std::abs (a.getSample (c, i) - b.getSample (c, i));
            if (! (d <= largest)) // NaN counts as the largest
                largest = std::isnan (d) ? std::numeric_limits<float>::infinity() : d;
        }
    return largest;
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    throw std::runtime_error ("no parameter named " + name.toStdString());
}
} // namespace

TEST (HostPromise, BlocksLongerThanTheAnnouncedMaximumSoundAsBlocksThatFit)
{
    // Lengths about the announced 64: one past it, many times it, and a length that is none of
    // them; the tempo-locked sweep shows whether each piece heard where the transport was.
    const std::vector<int> lengths { 1024, 65, 64, 1, 4096, 100, 63, 3000, 129 };
    for (const auto format : { Format::vst3, Format::lv2 })
    {
        if (! isBuilt (format))
            continue;
        SCOPED_TRACE (nameOf (format));
        constexpr int announced = 64;
        auto broken = load (format, rate, announced);
        auto kept = load (format, rate, announced);
        PlayingTransport brokenTransport, keptTransport;
        broken->setPlayHead (&brokenTransport);
        kept->setPlayHead (&keptTransport);
        for (auto* instance : { broken.get(), kept.get() })
            parameterNamed (*instance, "A Sync")->setValue (1.0f);

        juce::MidiBuffer midi;
        juce::int64 position = 0;
        for (const auto length : lengths)
        {
            SCOPED_TRACE ("a block of " + std::to_string (length));
            auto heard = music (length, position);
            broken->processBlock (heard, midi);
            brokenTransport.samples += length;

            // The same samples as a careful host sends them: no block over what it announced.
            auto expected = music (length, position);
            for (int start = 0; start < length; start += announced)
            {
                const auto pieceLength = std::min (announced, length - start);
                juce::AudioBuffer<float> piece (expected.getArrayOfWritePointers(), 2, start, pieceLength);
                kept->processBlock (piece, midi);
                keptTransport.samples += pieceLength;
            }
            position += length;
            EXPECT_LE (largestDifference (heard, expected), 1.0e-6f);
        }
        broken->setPlayHead (nullptr);
        kept->setPlayHead (nullptr);
    }
}

TEST (HostPromise, ValuesThatAreNotNumbersAreIgnoredThroughEachClient)
{
    const float nonNumbers[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity() };
    for (const auto format : { Format::vst3, Format::lv2 })
    {
        if (! isBuilt (format))
            continue;
        SCOPED_TRACE (nameOf (format));
        auto hit = load (format, rate, 512);
        auto spared = load (format, rate, 512);

        // Each parameter in turn, each non-number in turn; the spared instance hears none of them,
        // so the two stay the same only if every one was ignored.
        juce::MidiBuffer midi;
        juce::int64 position = 0;
        int parametersHit = 0;
        for (auto* parameter : hit->getParameters())
        {
            SCOPED_TRACE (parameter->getName (64).toStdString());
            // The framework's LV2 host sends a switch as a true/false atom, which no value can
            // make other than a number, and clamps an infinity to the range's end before it sends.
            if (format == Format::lv2 && parameter->isBoolean())
                continue;
            for (const auto value : nonNumbers)
            {
                if (format == Format::lv2 && ! std::isnan (value))
                    continue;
                parameter->setValue (value);
                auto heard = music (512, position);
                auto expected = heard;
                hit->processBlock (heard, midi);
                spared->processBlock (expected, midi);
                position += 512;
                ASSERT_TRUE (allFinite (heard));
                ASSERT_LE (largestDifference (heard, expected), 1.0e-6f);
            }
            ++parametersHit;
        }
        EXPECT_GE (parametersHit, format == Format::vst3 ? (int) Parameters::count : 20);
        flush (*hit);
        flush (*spared);
        EXPECT_EQ (pluginValuesOf (*hit, format), pluginValuesOf (*spared, format));
    }
}

TEST (HostPromise, UntilAUsableSampleRateArrivesTheInputPassesThrough)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        bool usable;
    };
    const Case cases[] {
        { "0 Hz", 0.0, false },
        { "NaN", std::numeric_limits<double>::quiet_NaN(), false },
        { "+Inf", std::numeric_limits<double>::infinity(), false },
        { "-Inf", -std::numeric_limits<double>::infinity(), false },
        { "-48 kHz", -48000.0, false },
        { "1 Hz", 1.0, false },
        { "just under 8 kHz", 7999.0, false },
        { "8 kHz", 8000.0, true },
        { "384 kHz", 384000.0, true },
        { "just over 384 kHz", 384001.0, false },
        { "1 GHz", 1.0e9, false },
    };

    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        VornelProcessor processor;
        processor.setCleanColour (true); // its latency must not be reported for a rate it cannot run at
        processor.prepareToPlay (c.sampleRate, 512);
        const auto input = music (512, 0);
        for (int block = 0; block < 4; ++block)
        {
            auto heard = input;
            processor.processBlock (heard, midi);
            ASSERT_TRUE (allFinite (heard));
            if (c.usable)
                EXPECT_GT (largestDifference (heard, input), 1.0e-3f);
            else
                EXPECT_EQ (largestDifference (heard, input), 0.0f);
        }
        EXPECT_EQ (processor.getLatencySamples() > 0, c.usable);

        // A usable rate afterwards brings the effect back.
        processor.prepareToPlay (rate, 512);
        auto heard = input;
        processor.processBlock (heard, midi);
        EXPECT_GT (largestDifference (heard, input), 1.0e-3f);
        EXPECT_TRUE (allFinite (heard));
    }

    // The same through a host's setupProcessing.
    for (const auto sampleRate :
         { 0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE ("VST3 at " + std::to_string (sampleRate));
        auto instance = load (Format::vst3, sampleRate, 512);
        const auto input = music (512, 0);
        auto heard = input;
        instance->processBlock (heard, midi);
        EXPECT_EQ (largestDifference (heard, input), 0.0f);
    }
}

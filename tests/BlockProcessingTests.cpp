/*
 * Runs a VornelProcessor on short buffers and checks the samples, meters, lamps and ramps it
 * leaves behind. The routing test takes its expected samples from a second processor, whose sweeps
 * and voices it steps by hand; the other tests compare against the input, a closed formula, fixed
 * limits or a second run. The usual order is to prepare, set parameters, settle and then process,
 * and a test that needs a fade in progress changes a parameter after settling. Tests of the start
 * itself set the parameters or the program before prepareToPlay and do not settle.
 */
#include "TestHelpers.h"

using namespace testing_support;

namespace
{
constexpr double rate48k = 48000.0;

// Colour stays at 0 because expectedWet models the voices alone and has no saturation step. The
// two phasors get unequal rates, feedback and intensity settings, so that sending a signal through
// the wrong one can show in the samples.
void useSettings (VornelProcessor& processor, int routing, bool aOn, bool bOn)
{
    setPlain (processor, "routing", (float) routing);
    setPlain (processor, "a_on", aOn ? 1.0f : 0.0f);
    setPlain (processor, "b_on", bOn ? 1.0f : 0.0f);
    setPlain (processor, "colour", 0.0f);
    setPlain (processor, "stages", 1.0f);
    setPlain (processor, "a_rate", 3.0f);
    setPlain (processor, "b_rate", 4.5f);
    setPlain (processor, "a_fb", 0.7f);
    setPlain (processor, "b_int", 0.6f);
}

/** What each routing sends through which voice, computed on a twin processor whose
    voices are driven one by one.
*/
std::pair<float, float> expectedWet (VornelProcessor& twin, int routing, bool aOn, bool bOn, float sL, float sR)
{
    // Called once per sample, before any voice runs, and yields one position for each voice of
    // each phasor. A second call within a sample would put the twin's sweeps ahead of the
    // processor's and spoil each comparison after it.
    const auto [pA1, pA2, pB1, pB2] = twin.advanceSweeps (0, 1, 0.0f);
    // A phasor that is off hands its input through and leaves its voice untouched. One that is on
    // changes the voice's state with each call, so a voice may be run only once per sample.
    const auto a = [&] (int voice, float x, float position) {
        return aOn ? twin.starA.cores[voice].process (x, position, 70.0f, 7000.0f) : x;
    };
    const auto b = [&] (int voice, float x, float position) {
        return bOn ? twin.starB.cores[voice].process (x, position, 70.0f, 7000.0f) : x;
    };

    switch (routing)
    {
        // In series: each side goes through A and the result through B, the left in voice 0 and
        // the right in voice 1. With one phasor off, the other still hears the plain signal.
        case 0: return { b (0, a (0, sL, pA1), pB1), b (1, a (1, sR, pA2), pB2) };
        case 1:
        {
            // In parallel: both phasors hear the same input and their outputs are averaged. With
            // only A on, the left is (A(x) + x) / 2, so half of the dry signal remains in the wet
            // path.
            const float left = (a (0, sL, pA1) + b (0, sL, pB1)) * 0.5f;
            return { left, (a (1, sR, pA2) + b (1, sR, pB2)) * 0.5f };
        }
        case 2:
        {
            // One mono sum feeds both phasors, A for the left and B for the right: inputs of 0.4
            // and 0.2 give each of them 0.3. Only voice 0 of each phasor runs.
            const float m = (sL + sR) * 0.5f;
            const float left = a (0, m, pA1);
            return { left, b (0, m, pB1) };
        }
        default:
        {
            // The sides never meet: left goes through A and right through B, again with voice 0 of
            // each.
            const float left = a (0, sL, pA1);
            return { left, b (0, sR, pB1) };
        }
    }
}
} // namespace

TEST (BlockProcessing, EachRoutingSendsEachChannelThroughTheVoicesItNames)
{
    struct Layout
    {
        int ins, outs;
    };
    for (const Layout layout : { Layout { 2, 2 }, Layout { 1, 2 }, Layout { 1, 1 } })
        for (int routing = 0; routing < 4; ++routing)
            for (const bool aOn : { true, false })
                for (const bool bOn : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << layout.ins << " in, " << layout.outs << " out, routing "
                                                     << routing << ", A " << aOn << ", B " << bOn);
                    // Each combination gets a fresh pair, so no voice history carries over from
                    // the one before. Processor and twin must share layout, settings and settling
                    // exactly, since the samples are later compared without tolerance.
                    auto processor = preparedProcessor (rate48k, layout.ins, layout.outs);
                    auto twin = preparedProcessor (rate48k, layout.ins, layout.outs);
                    for (auto* p : { processor.get(), twin.get() })
                    {
                        useSettings (*p, routing, aOn, bOn);
                        // The buffer carries input and output in the same channels, so it needs as
                        // many as the larger of the two counts.
                        settle (*p, std::max (layout.ins, layout.outs));
                    }

                    auto buffer = noise (std::max (layout.ins, layout.outs), 600, 11 + routing);
                    const auto input = buffer;
                    process (*processor, buffer);

                    juce::AudioBuffer<float> empty (2, 0);
                    process (*twin, empty); // reads the block's settings as the processor did
                    for (int i = 0; i < input.getNumSamples(); ++i)
                    {
                        const float xL = input.getSample (0, i);
                        // With a single input channel both sides are fed from it, so the right
                        // voices still have a signal to work on.
                        const float xR = layout.ins == 2 ? input.getSample (1, i) : xL;
                        const auto [wL, wR] = expectedWet (*twin, routing, aOn, bOn, xL, xR);
                        // Not simplified to wL, because the float rounding has to match the
                        // processor's blend of dry plus difference at full mix. With xL = 1 and wL
                        // = 1e-9, the difference rounds to -1 and the sum is 0, not 1e-9.
                        const float outL = (wL - xL) + xL;
                        const float outR = (wR - xR) + xR;

                        if (layout.outs == 2)
                        {
                            ASSERT_EQ (buffer.getSample (0, i), outL) << "left, sample " << i;
                            ASSERT_EQ (buffer.getSample (1, i), outR) << "right, sample " << i;
                        }
                        else
                        {
                            // In routings 2 and 3 phasor B is heard only on the right, so a mono
                            // output has to average the sides or lose it. In 0 and 1 the left side
                            // already carries both phasors and is taken alone.
                            const float folded = routing >= 2 ? (outL + outR) * 0.5f : outL;
                            ASSERT_EQ (buffer.getSample (0, i), folded) << "sample " << i;
                        }
                    }
                }
}

TEST (BlockProcessing, RoutingsKeepTheSidesApartOrTogetherAsWired)
{
    // Puts noise into one channel and leaves the other at zero, so whatever appears on the silent
    // side must have come through the routing.
    const auto run = [] (int routing, int channelWithSignal) {
        auto processor = preparedProcessor (rate48k);
        useSettings (*processor, routing, true, true);
        settle (*processor);
        juce::AudioBuffer<float> buffer (2, 4800);
        buffer.clear();
        auto source = noise (1, 4800);
        buffer.copyFrom (channelWithSignal, 0, source, 0, 0, 4800);
        process (*processor, buffer);
        return buffer;
    };

    // Dual In: a left-only input leaves the right side silent.
    const auto dual = run (3, 0);
    EXPECT_GT (dual.getMagnitude (0, 0, 4800), 0.1f);
    // Compared with exact zero, so even the smallest leak from the left side fails.
    EXPECT_EQ (dual.getMagnitude (1, 0, 4800), 0.0f);

    // Stereo: both phasors hear the mono sum, so either input side gives the same result.
    const auto fromLeft = run (2, 0);
    // The sum is (x + 0) / 2 from one side and (0 + x) / 2 from the other, which is the same
    // float, so both runs feed the phasors identically.
    const auto fromRight = run (2, 1);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4800; ++i)
            ASSERT_NEAR (fromLeft.getSample (c, i), fromRight.getSample (c, i), 1e-6f); // only the dry rounding differs
    // The signal entered on the left only, so sound on the right shows that phasor B heard the sum
    // and not its own channel.
    EXPECT_GT (fromLeft.getMagnitude (1, 0, 4800), 0.1f);
}

TEST (BlockProcessing, ZeroMixIsTheInputTimesTheThreeGains)
{
    auto processor = preparedProcessor (rate48k);
    setPlain (*processor, "mix", 0.0f);
    setPlain (*processor, "colour", 1.0f); // must not be heard
    setPlain (*processor, "inVol", 6.0f);
    setPlain (*processor, "output", -3.0f);
    setPlain (*processor, "outVol", 2.5f);
    settle (*processor);

    // The decibels add up to 5.5, a factor of about 1.88.
    const float gain = juce::Decibels::decibelsToGain (6.0f) * juce::Decibels::decibelsToGain (-3.0f) *
                       juce::Decibels::decibelsToGain (2.5f);
    auto buffer = noise (2, 1024);
    const auto input = buffer;
    process (*processor, buffer);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1024; ++i)
            ASSERT_NEAR (buffer.getSample (c, i), input.getSample (c, i) * gain, 2e-7f);
}

TEST (BlockProcessing, PowerOffAndBypassReachTheUntouchedInputWithinTwentyMilliseconds)
{
    for (const char* control : { "power", "bypass" })
    {
        SCOPED_TRACE (control);
        auto processor = preparedProcessor (rate48k);
        setPlain (*processor, "inVol", 12.0f);
        setPlain (*processor, "outVol", -9.0f);
        setPlain (*processor, "colour", 0.8f);
        settle (*processor);

        // The two controls reach the same state from opposite ends: power drops to 0 while bypass
        // rises to 1.
        setPlain (*processor, control, std::string (control) == "power" ? 0.0f : 1.0f);
        auto buffer = noise (2, 4800, 3, 0.25f);
        const auto input = buffer;
        process (*processor, buffer);

        // 0.02 s at 48000 Hz is 960 samples. From there on the comparison is exact, so the fade
        // has to land on the dry signal and not merely come close to it.
        const int twentyMs = 960;
        EXPECT_NE (buffer.getSample (0, 10), input.getSample (0, 10)); // still fading
        for (int c = 0; c < 2; ++c)
            for (int i = twentyMs; i < 4800; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "sample " << i;

        // The meters show the input after its gain and the untouched output.
        auto still = noise (2, 512, 4, 0.25f);
        const float inputMagnitude = still.getMagnitude (0, 512);
        process (*processor, still);
        // The input meter still counts the 12 dB of input gain, a factor of about 3.98, although
        // the audio itself passes without it.
        EXPECT_NEAR (processor->inputPeak.load(), inputMagnitude * juce::Decibels::decibelsToGain (12.0f), 1e-5f);
        // getMagnitude without a channel covers both, so the louder output meter is the one to
        // compare. The -9 dB of output volume must not show here.
        EXPECT_FLOAT_EQ (std::max (processor->outputPeakL.load(), processor->outputPeakR.load()), inputMagnitude);
    }
}

TEST (BlockProcessing, AStartIsHeardFromItsFirstSampleAtTheSettings)
{
    // A host restores a session, then prepares (again for every bounce): the first block must
    // not fade in from silence.
    const float gains = juce::Decibels::decibelsToGain (6.0f) * juce::Decibels::decibelsToGain (-3.0f);
    // The first two cases set a volume that must stay without effect, as they expect a gain of 1.
    // The third expects both of its gains, 6 - 3 = 3 dB or about 1.41, and no trace of the colour.
    const struct
    {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        float expectedGain; // of the untouched input, from the first sample on
    } cases[] {
        { "bypassed", { { "bypass", 1.0f }, { "inVol", 6.0f } }, 1.0f },
        { "powered off", { { "power", 0.0f }, { "outVol", -12.0f } }, 1.0f },
        { "mix 0", { { "mix", 0.0f }, { "colour", 1.0f }, { "inVol", 6.0f }, { "output", -3.0f } }, gains },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Built by hand, because the settings have to be in place before prepareToPlay; changing
        // them afterwards would start a ramp, which is what the first block must not have.
        auto processor = std::make_unique<VornelProcessor>();
        processor->setPlayConfigDetails (2, 2, rate48k, 512);
        for (const auto& [id, value] : c.settings)
            setPlain (*processor, id, value);
        processor->prepareToPlay (rate48k, 512);

        auto buffer = noise (2, 512, 5, 0.5f);
        const auto input = buffer;
        process (*processor, buffer);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i) * c.expectedGain, 2e-7f)
                    << "sample " << i;

        // A change after the start still ramps.
        setPlain (*processor, "bypass", 0.0f);
        // Together the three calls leave whichever state the case began in; the values a case
        // already had do not change.
        setPlain (*processor, "power", 1.0f);
        setPlain (*processor, "mix", 1.0f);
        buffer = noise (2, 512, 6, 0.5f);
        const auto next = buffer;
        process (*processor, buffer);
        // The first sample must still be close to the old gain. The tolerance of 0.05 leaves room
        // for the ramp's first step.
        EXPECT_NEAR (buffer.getSample (0, 0), next.getSample (0, 0) * c.expectedGain, 0.05f);
    }
}

TEST (BlockProcessing, EveryStartSoundsAsTheFirstDid)
{
    // A host prepares again for each bounce: the second must be the first, drum hit and all,
    // and neither may fade in.
    const auto burst = [] {
        // A 2 kHz sine that falls by a factor of e every 300 samples, or 6.25 ms, with the same
        // signal on both channels. Its sharp start would reveal a fade-in.
        juce::AudioBuffer<float> buffer (2, 4800);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i,
                                  0.5f * std::exp (-(float) i / 300.0f) *
                                      (float) std::sin (2.0 * juce::MathConstants<double>::pi * 2000.0 * i / rate48k));
        return buffer;
    }();
    const auto render = [&burst] (VornelProcessor& processor) {
        // Prepares on every call and resets nothing else, so whatever prepareToPlay fails to
        // restart carries over into the second render.
        processor.prepareToPlay (rate48k, 512);
        auto buffer = burst;
        for (int start = 0; start < buffer.getNumSamples(); start += 512)
        {
            // Refers to the samples of the larger buffer without copying them, so processing a
            // block writes straight into the result. The tenth and last block holds the remaining
            // 4800 - 9 * 512 = 192 samples.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start,
                                            std::min (512, buffer.getNumSamples() - start));
            process (processor, block);
        }
        return buffer;
    };

    for (const int program : { 0, 12, 27 })
    {
        SCOPED_TRACE (testing::Message() << "program " << program);
        VornelProcessor processor;
        processor.setPlayConfigDetails (2, 2, rate48k, 512);
        processor.setCurrentProgram (program);
        const auto first = render (processor);
        const auto second = render (processor);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < first.getNumSamples(); ++i)
                ASSERT_EQ (first.getSample (ch, i), second.getSample (ch, i)) << "sample " << i;
    }
}

TEST (BlockProcessing, PrepareStartsEveryPhasorRampAtItsSetting)
{
    auto processor = std::make_unique<VornelProcessor>();
    // The six values all differ, so a ramp started from another parameter's setting would be
    // noticed.
    setPlain (*processor, "a_depth", 0.3f);
    setPlain (*processor, "a_centre", 0.8f);
    setPlain (*processor, "a_fb", 0.2f);
    setPlain (*processor, "b_depth", 0.9f);
    setPlain (*processor, "b_centre", 0.1f);
    setPlain (*processor, "b_fb", 0.85f);
    processor->prepareToPlay (rate48k, 512);

    const struct
    {
        Star& star;
        float depth, centre, feedback;
    } cases[] { { processor->starA, 0.3f, 0.8f, 0.2f }, { processor->starB, 0.9f, 0.1f, 0.85f } };
    for (const auto& c : cases)
        for (const auto& [smoother, value] :
             { std::pair { &c.star.depth, c.depth }, std::pair { &c.star.centre, c.centre },
               std::pair { &c.star.feedback, c.feedback } })
        {
            // Both checks are needed: a ramp can stand still at the wrong value, or be near the
            // right one and still be moving.
            EXPECT_FALSE (smoother->isSmoothing());
            EXPECT_NEAR (smoother->getCurrentValue(), value, 1e-6f);
        }
}

TEST (BlockProcessing, ColourSaturatesLoudSignalsAndLeavesQuietOnesAlone)
{
    // Switches both phasors off at full mix and feeds a constant, positive on the left and
    // negative on the right, so one run gives the curve at both signs.
    const auto outputFor = [] (float colour, float level) {
        auto processor = preparedProcessor (rate48k);
        setPlain (*processor, "mix", 1.0f);
        setPlain (*processor, "a_on", 0.0f);
        setPlain (*processor, "b_on", 0.0f);
        setPlain (*processor, "colour", colour);
        settle (*processor);
        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 256; ++i)
            buffer.setSample (0, i, level), buffer.setSample (1, i, -level);
        process (*processor, buffer);
        return std::pair<float, float> { buffer.getSample (0, 255), buffer.getSample (1, 255) };
    };

    // With both phasors off the wet path is the coloured input itself.
    EXPECT_EQ (outputFor (0.0001f, 0.9f).first, 0.9f);
    EXPECT_EQ (outputFor (0.0f, 0.9f).first, 0.9f);

    const auto [hot, cold] = outputFor (1.0f, 0.9f);
    const float k = 5.0f, b = 0.12f, t = std::tanh (b);
    // Subtracting t makes silence map to zero, and dividing by (1 - t * t) * k gives the curve a
    // slope of 1 there. The offset b makes it lopsided: 0.9 comes out near 0.179, while -0.9 comes
    // out near -0.227.
    EXPECT_NEAR (hot, (std::tanh (k * 0.9f + b) - t) / ((1.0f - t * t) * k), 1e-6f);
    EXPECT_NEAR (cold, (std::tanh (k * -0.9f + b) - t) / ((1.0f - t * t) * k), 1e-6f);
    EXPECT_LT (hot, 0.3f);

    // So close to zero the curve is almost its tangent. At full colour the bend is about t * k *
    // level², or 6e-9, well inside the tolerance.
    for (const float colour : { 0.1f, 0.5f, 1.0f })
        EXPECT_NEAR (outputFor (colour, 1e-4f).first, 1e-4f, 1e-7f) << "colour " << colour;
}

TEST (BlockProcessing, LampsAndMetersPublishEveryBlock)
{
    auto processor = preparedProcessor (rate48k);
    setPlain (*processor, "opto", 0.0f);
    setPlain (*processor, "aSweep", 1.0f);
    setPlain (*processor, "a_centre", 0.3f);
    settle (*processor);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();
    buffer.setSample (0, 17, 0.5f);
    buffer.setSample (1, 200, -0.75f);
    process (*processor, buffer);
    EXPECT_NEAR (processor->ledA.load(), 0.3f, 1e-6f);
    EXPECT_GT (processor->ledB.load(), 0.0f);
    // One input meter serves both channels and takes the larger absolute value, here the -0.75 on
    // the right over the 0.5 on the left.
    EXPECT_FLOAT_EQ (processor->inputPeak.load(), 0.75f);
    EXPECT_GT (processor->outputPeakL.load(), 0.0f);
    EXPECT_GT (processor->outputPeakR.load(), 0.0f);

    // A block without samples: no peaks, lamps at half for a phasor that is on, dark when off.
    setPlain (*processor, "b_on", 0.0f);
    juce::AudioBuffer<float> empty (2, 0);
    process (*processor, empty);
    EXPECT_EQ (processor->inputPeak.load(), 0.0f);
    EXPECT_EQ (processor->outputPeakL.load(), 0.0f);
    EXPECT_EQ (processor->outputPeakR.load(), 0.0f);
    EXPECT_EQ (processor->ledA.load(), 0.5f);
    EXPECT_EQ (processor->ledB.load(), 0.0f);

    // Phasor A off: dark lamp, and its voices wait where they were.
    setPlain (*processor, "a_on", 0.0f);
    // A copy, not a reference, so that it keeps the state from before the block. Noise is then
    // processed, which would change a voice that still ran.
    const PhaserCore before = processor->starA.cores[0];
    auto signal = noise (2, 256);
    process (*processor, signal);
    EXPECT_EQ (processor->ledA.load(), 0.0f);
    EXPECT_EQ (processor->starA.cores[0].lastOut, before.lastOut);
    EXPECT_EQ (processor->starA.cores[0].outState[3], before.outState[3]);
}

TEST (BlockProcessing, MonoOutputMetersTheLeftSideTwice)
{
    auto processor = preparedProcessor (rate48k, 1, 1);
    setPlain (*processor, "routing", 2.0f);
    settle (*processor, 1);
    auto buffer = noise (1, 512);
    process (*processor, buffer);
    EXPECT_GT (processor->outputPeakL.load(), 0.0f);
    // There is no second output channel, yet the right meter must carry the left's exact value and
    // not stay at zero.
    EXPECT_EQ (processor->outputPeakR.load(), processor->outputPeakL.load());
}

TEST (BlockProcessing, SurvivesWhatHostsSend)
{
    for (const double sampleRate : { 8000.0, 22050.0, 44100.0, 96000.0, 192000.0 })
        for (const int blockSize : { 1, 7, 4096 })
        {
            SCOPED_TRACE (testing::Message() << sampleRate << " Hz, block " << blockSize);
            auto processor = preparedProcessor (sampleRate, 2, 2, blockSize);
            setPlain (*processor, "stages", 1.0f);
            setPlain (*processor, "a_fb", 0.95f);
            setPlain (*processor, "b_fb", 0.95f);
            setPlain (*processor, "colour", 0.7f);

            // Four channels: the extra two belong to someone else and stay as they are.
            juce::AudioBuffer<float> buffer (4, blockSize);
            int written = 0;
            // Runs at least a tenth of a second in whole blocks: at 8000 Hz that is 800 blocks of
            // one sample or a single block of 4096, at 192000 Hz five blocks of 4096.
            while (written < (int) (sampleRate * 0.1))
            {
                auto source = noise (4, blockSize, written);
                // The source stays unprocessed, so the extra channels can be compared with what
                // went in.
                buffer.makeCopyOf (source);
                process (*processor, buffer);
                for (int c = 2; c < 4; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        ASSERT_EQ (buffer.getSample (c, i), source.getSample (c, i));
                ASSERT_TRUE (allFinite (buffer));
                written += blockSize;
            }
        }
}

TEST (BlockProcessing, NonFiniteAndDenormalInputRecovers)
{
    // The clean colour keeps its own filter history, which must not hold on to a bad sample.
    for (const bool clean : { false, true })
    {
        auto processor = preparedProcessor (rate48k);
        setPlain (*processor, "stages", 1.0f);
        setPlain (*processor, "colour", 1.0f);
        processor->setCleanColour (clean);
        settle (*processor);

        const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(), 1e-39f };
        // The processor is kept from one value to the next, so each bad sample meets the state the
        // previous ones left behind.
        for (const float value : bad)
        {
            SCOPED_TRACE (juce::String (value) + (clean ? " clean" : ""));
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            buffer.setSample (0, 10, value);
            buffer.setSample (1, 20, value);
            process (*processor, buffer);

            // Only the block after the bad one is judged, and from its first sample. It must be
            // finite and also audible, since an output stuck at silence would pass the first check
            // alone.
            auto after = noise (2, 2048);
            process (*processor, after);
            EXPECT_TRUE (allFinite (after));
            EXPECT_GT (after.getMagnitude (0, 2048), 0.05f);
        }
    }
}

TEST (BlockProcessing, PlayHeadsOfEveryKindAreAbsorbed)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    std::vector<FakePlayHead> heads;
    heads.emplace_back(); // no position at all
    {
        FakePlayHead noTempo;
        PositionInfo info;
        info.setPpqPosition (8.0);
        info.setIsPlaying (true);
        noTempo.info = info;
        heads.push_back (noTempo);
    }
    {
        FakePlayHead noPosition;
        PositionInfo info;
        info.setBpm (140.0);
        info.setIsPlaying (true);
        noPosition.info = info;
        heads.push_back (noPosition);
    }
    heads.push_back (FakePlayHead::playing (120.0, -3.5));
    heads.push_back (FakePlayHead::playing (1.0, 1.0e6));
    heads.push_back (FakePlayHead::playing (999.0, 17.25));
    heads.push_back (FakePlayHead::playing (0.0, std::numeric_limits<double>::quiet_NaN()));

    for (auto& head : heads)
    {
        auto processor = preparedProcessor (rate48k);
        setPlain (*processor, "a_sync", 1.0f);
        // setValueNotifyingHost takes a normalised value from 0 to 1, here about 0.667, whereas
        // setPlain takes the parameter's own units.
        parameter (*processor, "a_rate").setValueNotifyingHost (4.0f / 6.0f);
        // The processor is given a pointer into the vector, so the list must be complete before
        // this loop; adding a head could move the others. Each processor is gone before its head
        // is.
        processor->setPlayHead (&head);
        for (int b = 0; b < 20; ++b)
        {
            auto buffer = noise (2, 256, b);
            process (*processor, buffer);
            ASSERT_TRUE (allFinite (buffer));
            // A comparison with NaN is false, so a phase spoilt by the last head's NaN fails here
            // even if the audio stays finite.
            ASSERT_GE (processor->starA.phase, 0.0f);
            ASSERT_LE (processor->starA.phase, 1.0f);
        }
    }
}

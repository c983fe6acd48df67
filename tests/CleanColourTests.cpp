// The colour stage oversampled on request: free of aliasing, delayed as it says, switched without
// a click, and kept with the state.

#include "TestHelpers.h"

#include "dsp/CleanColour.h"

#include <juce_dsp/juce_dsp.h>

using namespace testing_support;

namespace
{
// The 16384 points of the transform span 32 of these blocks, about a third of a second at 48 kHz.
constexpr int blockSize = 512;
constexpr int fftOrder = 14;
constexpr int fftSize = 1 << fftOrder;

/** A processor with both phasors off, so the output is the colour stage and the trims alone. */
std::unique_ptr<VornelProcessor> colourOnly (double sampleRate, float colour, bool clean, int announced = blockSize)
{
    auto processor = std::make_unique<VornelProcessor>();
    processor->setPlayConfigDetails (2, 2, sampleRate, announced);
    processor->setCleanColour (clean);
    setPlain (*processor, "a_on", 0.0f);
    setPlain (*processor, "b_on", 0.0f);
    setPlain (*processor, "mix", 1.0f);
    setPlain (*processor, "colour", colour);
    processor->prepareToPlay (sampleRate, announced);
    return processor;
}

/** The processor's output for a signal, in host blocks. */
juce::AudioBuffer<float> run (VornelProcessor& processor, const std::function<float (int)>& signal, int length)
{
    // The signal is asked for by sample number, starting from 0 on each call. A second run on the
    // same processor therefore begins with a jump in the tone, which callers have to leave out of
    // what they measure.
    juce::AudioBuffer<float> out (2, length);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += blockSize)
    {
        // The last block is shorter when the length is no multiple of 512, as happens once the
        // latency is added.
        const int n = std::min (blockSize, length - start);
        juce::AudioBuffer<float> block (2, n);
        for (int i = 0; i < n; ++i)
            block.setSample (0, i, signal (start + i)), block.setSample (1, i, signal (start + i));
        processor.processBlock (block, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, block, c, 0, n);
    }
    return out;
}

/** Magnitudes in dB relative to the strongest bin, of a Hann-windowed stretch with its mean removed. */
std::vector<double> spectrumDb (const juce::AudioBuffer<float>& audio, int from)
{
    // The transform works in place and needs room for twice its size; the magnitudes come back at
    // the front.
    std::vector<float> frame (2 * fftSize, 0.0f);
    double mean = 0.0;
    // The colour curve is lopsided and shifts the average. Left in, that offset would spread
    // through the window into the lowest bins and pass for an unwanted component.
    for (int i = 0; i < fftSize; ++i)
        mean += audio.getSample (0, from + i);
    mean /= fftSize;
    for (int i = 0; i < fftSize; ++i)
        frame[(size_t) i] = (float) (audio.getSample (0, from + i) - mean);

    juce::dsp::WindowingFunction<float> (fftSize, juce::dsp::WindowingFunction<float>::hann, false)
        .multiplyWithWindowingTable (frame.data(), fftSize);
    juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (frame.data());

    // The strongest bin becomes 0 dB, so the absolute level and the window's scale drop out.
    // Levels are relative to the fundamental as long as that is the strongest, as it is for these
    // tones.
    const auto peak = *std::max_element (frame.begin(), frame.begin() + fftSize / 2);
    std::vector<double> db ((size_t) fftSize / 2);
    for (size_t bin = 0; bin < db.size(); ++bin)
        db[bin] = juce::Decibels::gainToDecibels ((double) frame[bin] / peak, -300.0);
    return db;
}

struct Spectrum
{
    double loudestOther = -300.0;  // the strongest component 20 Hz to 20 kHz that is not a harmonic
    std::vector<double> harmonics; // each harmonic below 20 kHz, in dB against the fundamental
};

// Sorts the bins into harmonics and the rest. For 7 kHz the harmonics below 20 kHz are 7000 and
// 14000 Hz. The sixth, at 42000 Hz, folds back to 6000 Hz at a rate of 48 kHz, which is 1000 Hz
// from the nearest multiple and so counts as an alias.
Spectrum analyse (const juce::AudioBuffer<float>& audio, int from, double sampleRate, double fundamental)
{
    const auto db = spectrumDb (audio, from);
    const double binHz = sampleRate / fftSize;
    // In hertz this grows with the rate: about 65 at 44.1 kHz, 70 at 48 kHz and 141 at 96 kHz.
    const double guardHz = 24.0 * binHz; // the window's own skirt around each harmonic, below -100 dB past it

    Spectrum result;
    for (double h = fundamental; h < 20000.0; h += fundamental)
    {
        // Takes the strongest bin around the harmonic, since its frequency seldom falls exactly on
        // one.
        double level = -300.0;
        for (auto bin = (size_t) ((h - guardHz) / binHz); bin <= (size_t) ((h + guardHz) / binHz); ++bin)
            level = std::max (level, db[bin]);
        result.harmonics.push_back (level);
    }
    for (size_t bin = (size_t) (20.0 / binHz); bin < (size_t) (20000.0 / binHz); ++bin)
    {
        const double hz = (double) bin * binHz;
        const double nearest = std::round (hz / fundamental) * fundamental;
        // Below half the fundamental the nearest multiple is 0 Hz, which is no harmonic. Those
        // bins must not be skipped, or a low alias would be missed.
        if (nearest > 0.0 && std::abs (hz - nearest) < guardHz)
            continue;
        result.loudestOther = std::max (result.loudestOther, db[bin]);
    }
    return result;
}
} // namespace

TEST (CleanColour, TakesTheAliasesOutAndKeepsTheHarmonics)
{
    // A 7 kHz sine at -6 dBFS through full colour: its upper harmonics fold back around the
    // host's Nyquist frequency unless the stage runs faster.
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto sine = [rate] (int n) {
            return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 7000.0 * n / rate);
        };

        auto hostRate = colourOnly (rate, 1.0f, false);
        auto clean = colourOnly (rate, 1.0f, true);
        const int latency = clean->getLatencySamples();
        EXPECT_GT (latency, 0);
        EXPECT_EQ (hostRate->getLatencySamples(), 0);

        // Leaves out the first 8192 samples, where the sound starts.
        const int settle = 8192;
        const auto plain = analyse (run (*hostRate, sine, settle + fftSize), settle, rate, 7000.0);
        // Starts later by the latency, so both spectra are taken from the same stretch of the
        // sine.
        const auto cleaned = analyse (run (*clean, sine, settle + latency + fftSize), settle + latency, rate, 7000.0);

        EXPECT_LT (cleaned.loudestOther, -80.0);
        // Checks the test itself: if the plain stage gave no aliases with this tone, the limit on
        // the clean one would prove nothing.
        EXPECT_GT (plain.loudestOther, -60.0) << "the host-rate stage's aliases, which the clean one removes";
        ASSERT_EQ (cleaned.harmonics.size(), plain.harmonics.size());
        for (size_t h = 0; h < plain.harmonics.size(); ++h)
            EXPECT_NEAR (cleaned.harmonics[h], plain.harmonics[h], 1.0) << "harmonic " << h + 1;
    }
}

TEST (CleanColour, TheLatencyItReportsIsTheDelayItAddsAtEveryFrequency)
{
    struct Case
    {
        double rate, hz;
    };
    // clang-format off
    const Case cases[] {
        { 44100.0, 440.0 }, { 48000.0, 440.0 }, { 96000.0, 440.0 },
        { 48000.0, 8000.0 }, { 48000.0, 16000.0 }, { 44100.0, 19000.0 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hz) + " Hz at " + juce::String (c.rate));
        // No colour, and half the dry signal mixed in: a delay that differs between the wet and
        // the dry paths at any frequency would comb the tone.
        const auto tone = [c] (int n) {
            return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * c.hz * n / c.rate);
        };
        // With no colour and both phasors off, wet and dry are the same tone, so the sum at half
        // mix is the tone again only if their delays agree.
        auto processor = colourOnly (c.rate, 0.0f, true);
        setPlain (*processor, "mix", 0.5f);
        const int latency = processor->getLatencySamples();
        EXPECT_EQ (latency, 60);
        const int length = 16384;
        const auto out = run (*processor, tone, length);

        // The second figure is a control, measured against a delay of 59 samples instead of 60.
        // The slowest tone, 440 Hz at 96 kHz, moves by up to 0.0144 per sample, which is still
        // above the 0.01 asked for, so an error of one sample could not hide.
        double error = 0.0, misaligned = 0.0;
        for (int n = 8192; n < length; ++n)
        {
            error = std::max (error, (double) std::abs (out.getSample (0, n) - tone (n - latency)));
            misaligned = std::max (misaligned, (double) std::abs (out.getSample (0, n) - tone (n - latency + 1)));
        }
        EXPECT_LT (error, 2.0e-3) << "the wet and dry paths line up with the reported latency";
        EXPECT_GT (misaligned, 1.0e-2) << "one sample off would show";

        // Bypassed, by the plug-in's switch or by the host, it is the input delayed by exactly as much.
        setPlain (*processor, "bypass", 1.0f);
        // The tone starts over and the bypass fades in, both well within the 8192 samples that are
        // skipped.
        const auto bypassed = run (*processor, tone, length);
        for (int n = 8192; n < length; ++n)
            ASSERT_EQ (bypassed.getSample (0, n), tone (n - latency)) << n;

        // Turns the plug-in's own switch off, so that what follows is the work of
        // processBlockBypassed alone.
        setPlain (*processor, "bypass", 0.0f);
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        // Carries the tone on from where the last run ended. The delay reaches 60 samples back
        // into the block before, so a gap between blocks would fail the comparison.
        for (int start = 0; start < 8 * blockSize; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
                block.setSample (0, i, tone (length + start + i)), block.setSample (1, i, tone (length + start + i));
            processor->processBlockBypassed (block, midi);
            if (start < 4 * blockSize)
                continue; // the switch's ramp
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (block.getSample (0, i), tone (length + start + i - latency)) << "host bypass, " << i;
        }
    }
}

TEST (CleanColour, SwitchingFadesWithoutAClick)
{
    const double rate = 48000.0;
    auto processor = colourOnly (rate, 0.5f, false);
    // A low tone moves by at most about 0.0094 from one sample to the next, so even a small jump
    // stands out.
    const auto tone = [rate] (int n) {
        return 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 180.0 * n / rate);
    };

    // The largest step between neighbouring samples, steady and across each switch.
    const auto largestStep = [] (const juce::AudioBuffer<float>& audio, int from, int to) {
        // Looks back by one sample, hence the start at 1 or later.
        float step = 0.0f;
        for (int n = std::max (1, from); n < to; ++n)
            step = std::max (step, std::abs (audio.getSample (0, n) - audio.getSample (0, n - 1)));
        return step;
    };

    juce::AudioBuffer<float> out (2, 94 * blockSize); // a second, in whole blocks
    juce::MidiBuffer midi;
    for (int start = 0, block = 0; start < out.getNumSamples(); start += blockSize, ++block)
    {
        // On before block 30 and off before block 60: the comparison is both the condition's first
        // half and the value passed. The switch falls between two blocks while the tone runs on.
        if (block == 30 || block == 60)
            processor->setCleanColour (block == 30);
        if (block == 45)
        {
            EXPECT_EQ (processor->getLatencySamples(), 60) << "on between the switches";
        }
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, tone (start + i)), buffer.setSample (1, i, tone (start + i));
        processor->processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, buffer, c, 0, blockSize);
    }

    // Measured after the start and before the first switch. The ten blocks after each switch,
    // about 107 ms, may exceed it by a tenth at most.
    const auto steady = largestStep (out, 4096, 30 * blockSize);
    EXPECT_LT (largestStep (out, 30 * blockSize, 40 * blockSize), steady * 1.1f) << "switching on";
    EXPECT_LT (largestStep (out, 60 * blockSize, 70 * blockSize), steady * 1.1f) << "switching off";
    EXPECT_EQ (processor->getLatencySamples(), 0);
}

TEST (CleanColour, AHostsOtherBlockSizesAndPreparesChangeNothing)
{
    // Hosts prepare again at another size, and some send more than they announced: the stage
    // takes such blocks in pieces it has room for, and the sound is the same.
    const auto signal = [] (int n) {
        return 0.6f * std::sin (0.013f * (float) n) + 0.3f * std::sin (0.31f * (float) n);
    };
    constexpr int length = 8192;
    auto reference = colourOnly (48000.0, 1.0f, true);
    const auto expected = run (*reference, signal, length);

    // Prepared once at the size, or at another first: a first, larger prepare leaves room that
    // would hide a piece too long for the second.
    for (const bool preparedBefore : { false, true })
        for (const int announced : { 1, 7, 64, 4096 })
        {
            SCOPED_TRACE (testing::Message() << "announced " << announced << (preparedBefore ? ", again" : ""));
            auto processor = colourOnly (48000.0, 1.0f, true, preparedBefore ? 4096 / announced : announced);
            if (preparedBefore)
                processor->prepareToPlay (48000.0, announced);
            const auto out = run (*processor, signal, length);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < length; ++n)
                    ASSERT_TRUE (isSameNumber (out.getSample (c, n), expected.getSample (c, n)))
                        << "channel " << c << ", sample " << n;
        }
}

TEST (CleanColour, TheStateKeepsItAndAStateWithoutItLeavesItOff)
{
    VornelProcessor on;
    on.setCleanColour (true);
    juce::MemoryBlock saved;
    on.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("cleanColour"), 1);

    // Already prepared when the state arrives, so loading has to bring the new latency into effect
    // by itself.
    auto restored = preparedProcessor();
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_TRUE (restored->isCleanColour());
    EXPECT_GT (restored->getLatencySamples(), 0);

    // While the option is off the attribute is left out altogether, not written as 0.
    VornelProcessor off;
    juce::MemoryBlock withoutIt;
    off.getStateInformation (withoutIt);
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (withoutIt.getData(), (int) withoutIt.getSize())
                      ->hasAttribute ("cleanColour"));
    // Loaded into the processor that has the option on: a missing attribute must turn it off, not
    // leave it as it was.
    restored->setStateInformation (withoutIt.getData(), (int) withoutIt.getSize());
    EXPECT_FALSE (restored->isCleanColour());
    EXPECT_EQ (restored->getLatencySamples(), 0);
}

namespace
{
/** The clean colour as the framework's own oversampler and the scalar colour stage make it, one
    sample at a time: the oracle for the stage's rows and lanes.
*/
struct FrameworkClean
{
    juce::dsp::Oversampling<float> oversampling { 2 };
    ColourStage stage { 0.0f };

    explicit FrameworkClean (int maxBlock)
    {
        using Filter = juce::dsp::Oversampling<float>;
        oversampling.addOversamplingStage (Filter::filterHalfBandFIREquiripple, 0.05f, -90.0f, 0.06f, -75.0f);
        oversampling.addOversamplingStage (Filter::filterHalfBandFIREquiripple, 0.10f, -80.0f, 0.12f, -70.0f);
        oversampling.initProcessing ((size_t) maxBlock);
    }

    void process (float* left, float* right, const float* colour, int count)
    {
        float* channels[] { left, right };
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) count);
        auto up = oversampling.processSamplesUp (block);
        for (size_t c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i)
            {
                if (colour[i] <= CleanColour::colourThreshold)
                    continue;
                if (! isSameNumber (colour[i], stage.colour))
                    stage = ColourStage { colour[i] };
                for (int k = 0; k < 4; ++k)
                    up.setSample ((int) c, i * 4 + k, stage.process (up.getSample ((int) c, i * 4 + k)));
            }
        oversampling.processSamplesDown (block);
    }
};
} // namespace

TEST (CleanColour, GivesTheFrameworkOversamplersFloats)
{
    // Loud noise, quiet noise and a sine, through a colour that ramps, holds, and dips below the
    // threshold, in blocks of every length up to the largest: every float as the framework's
    // oversampler and the one-sample colour stage give it, whichever batch maths runs.
    constexpr int maxBlock = 128, length = 20000;
    juce::Random random (7);
    std::array<std::vector<float>, 2> input;
    std::vector<float> colour ((size_t) length);
    for (auto& side : input)
        side.resize ((size_t) length);
    for (int n = 0; n < length; ++n)
    {
        const float level = n < length / 3 ? 2.0f : (n < 2 * length / 3 ? 0.01f : 0.7f);
        input[0][(size_t) n] = level * (random.nextFloat() * 2.0f - 1.0f);
        input[1][(size_t) n] = 0.8f * (float) std::sin (0.05 * n);
        const int phase = (n / 1500) % 4;
        colour[(size_t) n] =
            phase == 0 ? (float) (n % 1500) / 1500.0f : (phase == 1 ? 0.6f : (phase == 2 ? 0.0f : 1.0f));
    }

    for (const BatchMaths* maths : { &BatchMaths::portable(), &BatchMaths::best() })
    {
        SCOPED_TRACE (maths->name);
        CleanColour ours;
        ours.prepare (48000.0, maxBlock);
        FrameworkClean theirs (maxBlock);
        EXPECT_EQ ((float) ours.latency(), theirs.oversampling.getLatencyInSamples());

        auto mine = input, expected = input;
        std::vector<float> unused[4];
        for (auto& row : unused)
            row.assign ((size_t) maxBlock, 0.0f);
        constexpr int blocks[] { 1, maxBlock, 3, 64, maxBlock - 1, 17, 2, maxBlock, 5 };
        for (int start = 0, b = 0; start < length; start += blocks[b], b = (b + 1) % (int) std::size (blocks))
        {
            const int count = std::min (blocks[b], length - start);
            const auto at = (size_t) start;
            ours.process (mine[0].data() + at, mine[1].data() + at, colour.data() + at,
                          { unused[0].data(), unused[1].data(), unused[2].data(), unused[3].data() }, count, *maths);
            theirs.process (expected[0].data() + at, expected[1].data() + at, colour.data() + at, count);
        }

        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < length; ++n)
                ASSERT_TRUE (isSameNumber (mine[(size_t) c][(size_t) n], expected[(size_t) c][(size_t) n]))
                    << "channel " << c << ", sample " << n << ": " << mine[(size_t) c][(size_t) n] << " against "
                    << expected[(size_t) c][(size_t) n];
    }
}

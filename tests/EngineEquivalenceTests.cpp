// The vector engine against the scalar reference: the same floats, whatever the program,
// routing, block size or sample rate.

#include "TestHelpers.h"

#include "dsp/VoiceLanes.h"
#include "processor/FactoryPrograms.h"

using namespace testing_support;

namespace
{
// Renders the same input through a vector engine and a scalar one and asks for equal floats, in
// the samples and in the meters. A case fixes the program, routing, block size, rate and maths
// table; largestDifference plays it through two fresh processors and gives back the widest gap,
// which must be exactly zero. The later tests repeat the comparison with one output channel, and
// for four voices run side by side while an infinite sample passes through.
struct Case
{
    int program, routing, stages;
    bool synced;
    int blockSize;
    double sampleRate;
    const BatchMaths* maths; // the vector engine's batch transcendentals
};

// Eight cases per program; block size, rate and sync are spread over them by remainders instead of
// being crossed in full. Program 4, routing 1, stages 0 has the sum 5, so it runs free in blocks
// of 512; 4 / 3 + 1 is 2, so it runs at 44.1 kHz; 4 is even, so it takes the portable table.
std::vector<Case> everyProgramAndRouting()
{
    constexpr int blockSizes[] { 1, 37, 512 };
    constexpr double sampleRates[] { 44100.0, 96000.0 };
    // Half the programs take the portable table, the others the fastest this processor runs.
    const BatchMaths* tables[] { &BatchMaths::portable(), &BatchMaths::best() };
    std::vector<Case> cases;
    for (int program = 0; program < VornelProcessor::numPrograms; ++program)
        for (int routing = 0; routing < 4; ++routing)
            for (int stages = 0; stages < 2; ++stages)
                cases.push_back ({ program, routing, stages, (program + routing + stages) % 2 == 0,
                                   blockSizes[(program + routing + stages) % 3],
                                   sampleRates[(program / 3 + routing) % 2], tables[program % 2] });
    return cases;
}

/** The program with the case's routing, stages and sync, played through both paths. */
float largestDifference (const Case& c, const juce::AudioBuffer<float>& input)
{
    std::unique_ptr<VornelProcessor> engines[2];
    for (auto& processor : engines)
    {
        processor = preparedProcessor (c.sampleRate, 2, 2, c.blockSize);
        // The program goes in first, so that the case's routing, stages and sync are laid over it
        // and not replaced by its own.
        processor->setCurrentProgram (c.program);
        setPlain (*processor, "routing", (float) c.routing);
        setPlain (*processor, "stages", (float) c.stages);
        setPlain (*processor, "a_sync", c.synced ? 1.0f : 0.0f);
        setPlain (*processor, "b_sync", c.synced ? 1.0f : 0.0f);
    }
    // The first engine keeps the path it was built with and takes the case's maths table; the
    // second is switched to the reference. The set-up above is the same for both, so a gap can
    // only come from the engines.
    engines[0]->engine.maths = c.maths;
    engines[1]->engine.path = PhaserEngine::Path::reference;

    auto head = FakePlayHead::playing (128.0, 0.0);
    juce::AudioBuffer<float> outputs[2] { juce::AudioBuffer<float> (2, c.blockSize),
                                          juce::AudioBuffer<float> (2, c.blockSize) };
    float largest = 0.0f;

    const int length = input.getNumSamples();
    for (int start = 0; start < length; start += c.blockSize)
    {
        const int numSamples = std::min (c.blockSize, length - start);
        // The position in quarter notes is worked out afresh from the block's first sample, so no
        // rounding adds up. Its tempo must match the play head's: at 96 kHz, sample 9600 is 0.1 s,
        // or 0.2133 quarter notes.
        head.info->setPpqPosition (start / c.sampleRate * 128.0 / 60.0);

        // A third of the way in, phasor B stops for a while and the colour moves: the lanes of a
        // stopped phasor must come back as they were, and the colour's ramp must agree.
        const bool bStopped = start >= length / 3 && start < length / 2;
        const float colour = start >= length / 3 ? 0.9f : -1.0f;

        for (int e = 0; e < 2; ++e)
        {
            auto& processor = *engines[e];
            processor.setPlayHead (&head);
            // Outside the stop, B goes back to the program's own setting, so a program without B
            // stays without it. The stop covers whole blocks: of 6615 samples in blocks of 512,
            // those starting at 2560 and 3072.
            setPlain (processor, "b_on", bStopped ? 0.0f : (float) orvalis::kPrograms[c.program].b.on);
            if (colour >= 0.0f)
                setPlain (processor, "colour", colour);

            auto& buffer = outputs[e];
            buffer.setSize (2, numSamples, false, false, true);
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, input, channel, start, numSamples);
            process (processor, buffer);
        }

        // The meters read the same samples, so they agree to the bit as the sound does.
        const auto meterDifference = [&engines] (const std::atomic<float> VornelProcessor::*meter) {
            return std::abs ((*engines[0].*meter).load() - (*engines[1].*meter).load());
        };
        for (const auto meter :
             { &VornelProcessor::inputPeak, &VornelProcessor::outputPeakL, &VornelProcessor::outputPeakR })
            largest = std::max (largest, meterDifference (meter));

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < numSamples; ++i)
            {
                const float vector = outputs[0].getSample (channel, i);
                const float reference = outputs[1].getSample (channel, i);
                // Checked before the subtraction: a NaN difference compares false in std::max and
                // would vanish, leaving the engines looking equal.
                if (! std::isfinite (vector) || ! std::isfinite (reference))
                    return std::numeric_limits<float>::infinity();
                largest = std::max (largest, std::abs (vector - reference));
            }
    }
    return largest;
}
} // namespace

TEST (EngineEquivalence, TheVectorEngineGivesTheReferenceSound)
{
    const auto cases = everyProgramAndRouting();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "program " << c.program << ", routing " << c.routing << ", stages "
                                         << c.stages << (c.synced ? ", synced" : ", free") << ", block " << c.blockSize
                                         << " at " << c.sampleRate << " Hz, " << c.maths->name << " maths");
        const auto input = chordsWithBursts ((int) (c.sampleRate * 0.15), c.sampleRate);
        // Both paths take the same steps in the same order and round each transcendental, worked
        // out in double, once: they meet to the bit.
        ASSERT_EQ (largestDifference (c, input), 0.0f);
    }
}

TEST (EngineEquivalence, OneOutputChannelFoldsAsTheReferenceDoes)
{
    for (int routing = 0; routing < 4; ++routing)
    {
        std::unique_ptr<VornelProcessor> engines[2];
        juce::AudioBuffer<float> outputs[2];
        for (int e = 0; e < 2; ++e)
        {
            engines[e] = preparedProcessor (48000.0, 1, 1, 300);
            engines[e]->engine.path = e == 0 ? PhaserEngine::Path::vector : PhaserEngine::Path::reference;
            setPlain (*engines[e], "routing", (float) routing);
            // Both engines start from the same noise, and each of the five passes works in place
            // on what the pass before left. A difference in an early pass therefore feeds the
            // later ones.
            outputs[e] = noise (1, 300, 3, 0.3f);
            for (int b = 0; b < 5; ++b)
                process (*engines[e], outputs[e]);
        }
        for (int i = 0; i < 300; ++i)
            ASSERT_EQ (outputs[0].getSample (0, i), outputs[1].getSample (0, i))
                << "routing " << routing << ", sample " << i;
        EXPECT_EQ (engines[0]->outputPeakL.load(), engines[1]->outputPeakL.load());
        EXPECT_EQ (engines[0]->ledB.load(), engines[1]->ledB.load());
    }
}

TEST (EngineEquivalence, AVoiceThatBlowsUpRestartsInItsOwnLaneOnly)
{
    // One lane fed infinity restarts from rest; its neighbours carry on untouched.
    lanes::VoiceLanes voices {};
    PhaserCore cores[4];
    for (auto& core : cores)
    {
        core.reset (48000.0);
        core.numStages = 6;
        core.feedback = 0.5f;
    }
    // The lanes take up the state of the four cores, which then run one at a time as the
    // reference. process<6> below has to match the numStages set above.
    voices.load ({ &cores[0], &cores[1], &cores[2], &cores[3] });

    const float huge = std::numeric_limits<float>::infinity();
    for (int n = 0; n < 64; ++n)
    {
        // At sample 20 lanes 0 and 3 take infinity, while lane 1 stays at 0.1 and lane 2 gets 0.1
        // in its place.
        const float x = n == 20 ? huge : std::sin ((float) n * 0.3f) * 0.5f;
        const lanes::Float4 y = voices.process<6> ({ x, 0.1f, isSameNumber (x, huge) ? 0.1f : x, x },
                                                   lanes::Float4 (-0.3f), lanes::Float4 (0.5f));
        const float expected[4] { cores[0].processWithTarget (x, -0.3f), cores[1].processWithTarget (0.1f, -0.3f),
                                  cores[2].processWithTarget (isSameNumber (x, huge) ? 0.1f : x, -0.3f),
                                  cores[3].processWithTarget (x, -0.3f) };
        for (std::size_t lane = 0; lane < 4; ++lane)
        {
            // A NaN is not equal even to itself, so where the reference is not finite the lane is
            // only asked to be so too.
            if (std::isfinite (expected[lane]))
                ASSERT_EQ (y.get (lane), expected[lane]) << "lane " << lane << ", sample " << n;
            else
                ASSERT_FALSE (std::isfinite (y.get (lane))) << "lane " << lane << ", sample " << n;
        }
    }
    EXPECT_EQ (voices.lastOut.get (1), cores[1].lastOut);
    EXPECT_EQ (voices.lastOut.get (0), cores[0].lastOut);
}

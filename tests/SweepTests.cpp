/*
 * Checks how the processor turns rate, sync, depth and centre settings into sweep positions, from
 * the generator's phase through to the opto follower. Settings are written as parameters and reach
 * the generators either through updateStarSettings or through a whole processed block. Tests then
 * step advanceSweeps sample by sample, or call alignPhase, and read the public phase, increment
 * and follower state. The order matters: a parameter written after the last update has no effect
 * on a generator until the next update or block.
 */
#include "TestHelpers.h"

using namespace testing_support;

namespace
{
constexpr double rate48k = 48000.0;

// phaseInc is in cycles per sample, so multiplying by samples per second gives cycles per second:
// 2/48000 per sample reads back as 2 Hz.
float generatorHz (const Star& star) { return star.phaseInc * star.sampleRate; }

// Switches one generator to tempo sync and turns its rate knob to a division. Seven divisions, 0
// to 6, are spread evenly over the knob, so division 4 is written as 4/6, about 0.667.
void syncTo (VornelProcessor& processor, char letter, int division)
{
    const std::string prefix (1, letter);
    setPlain (processor, (prefix + "_sync").c_str(), 1.0f);
    parameter (processor, (prefix + "_rate").c_str()).setValueNotifyingHost ((float) division / 6.0f);
}
} // namespace

TEST (Sweeps, SyncedRatesFollowTheTempo)
{
    // Expected rates count four beats to a bar. At 120 BPM four bars are 16 beats, or 8 s, giving
    // 0.125 Hz; at 1 BPM they last 960 s. 999 BPM on 1/16 would be 66.6 Hz and is held at 40,
    // while 0.5 BPM over four bars would be about 0.0005 Hz and is held at 0.001.
    struct Case
    {
        double bpm;
        int division;
        float hz;
    };
    // clang-format off
    const Case cases[] {
        { 120.0, 0, 0.125f }, // 4 Bars
        { 120.0, 2, 0.5f },   // 1 Bar
        { 120.0, 4, 2.0f },   // 1/4
        { 120.0, 6, 8.0f },   // 1/16
        { 999.0, 6, 40.0f },  // held at the fastest rate
        { 1.0,   0, 1.0f / 960.0f },
        { 0.5,   0, 0.001f }, // held at the slowest rate
        { 90.0,  3, 0.75f },  // 1/2
    };
    // clang-format on
    for (const auto& c : cases)
    {
        auto processor = preparedProcessor (rate48k);
        syncTo (*processor, 'a', c.division);
        auto head = FakePlayHead::playing (c.bpm, 0.0, false);
        processor->setPlayHead (&head);
        processor->updateStarSettings (processor->starA, 'a', c.bpm);
        // The tolerance scales with the expected rate, because the table spans from 0.001 to 40 Hz
        // and one fixed margin would be far too loose at the slow end.
        EXPECT_NEAR (generatorHz (processor->starA), c.hz, c.hz * 1e-5f) << c.bpm << " BPM, division " << c.division;
    }

    // Without a play head the tempo is 120 BPM.
    auto processor = preparedProcessor (rate48k);
    syncTo (*processor, 'b', 4);
    juce::AudioBuffer<float> block (2, 16);
    // Here the processor has to find the tempo itself, as the block goes through processBlock and
    // no tempo is passed in.
    process (*processor, block);
    EXPECT_NEAR (generatorHz (processor->starB), 2.0f, 1e-5f);
}

TEST (Sweeps, FreeRatesAreClampedToTheGeneratorsRange)
{
    auto processor = preparedProcessor (rate48k);
    setPlain (*processor, "a_rate", 12.0f);
    processor->updateStarSettings (processor->starA, 'a', 120.0);
    EXPECT_NEAR (generatorHz (processor->starA), 12.0f, 1e-4f);

    // A host that sends a tempo that is not a number must not stop the sweep for good.
    syncTo (*processor, 'a', 4);
    // A NaN increment would make the phase NaN, and adding to it could never bring it back. The
    // rate falls to the slowest one instead, which keeps the phase finite.
    processor->updateStarSettings (processor->starA, 'a', std::numeric_limits<double>::quiet_NaN());
    EXPECT_NEAR (generatorHz (processor->starA), 0.001f, 1e-7f);
}

// The knob position picks the nearest of the seven divisions: 0.07 * 6 = 0.42 gives 0, 0.09 * 6 =
// 0.54 gives 1, and 0.26 * 6 = 1.56 gives 2.
TEST (Sweeps, RateKnobPositionPicksTheDivision)
{
    VornelProcessor processor;
    auto& rate = parameter (processor, "a_rate");
    // clang-format off
    const std::pair<float, int> cases[] { { 0.0f, 0 }, { 1.0f, 6 }, { 0.5f, 3 }, { 0.07f, 0 },
                                          { 0.09f, 1 }, { 0.26f, 2 }, { 0.7f, 4 }, { 0.9f, 5 } };
    // clang-format on
    for (const auto& [normalised, index] : cases)
    {
        rate.setValueNotifyingHost (normalised);
        EXPECT_EQ (processor.divisionIndex ('a'), index) << normalised;
    }
}

TEST (Sweeps, PlayingTransportLocksThePhaseToTheSongPosition)
{
    auto processor = preparedProcessor (rate48k);
    syncTo (*processor, 'a', 2); // 1 Bar

    struct Case
    {
        double ppq;
        float phase;
    };
    // With a one-bar cycle the phase is the fractional part of ppq / 4, taken downwards so that it
    // stays in 0 to 1 before the song's start: 5 / 4 leaves 0.25, 402.5 / 4 leaves 0.625, and -13
    // / 4 = -3.25 gives 0.75.
    const Case cases[] { { 5.0, 0.25f }, { -1.0, 0.75f }, { 0.0, 0.0f }, { 402.5, 0.625f }, { -13.0, 0.75f } };
    for (const auto& c : cases)
    {
        // 0.9 is none of the expected phases, so a call that left the phase alone would fail.
        processor->starA.phase = 0.9f;
        processor->alignPhase (processor->starA, 'a', true, c.ppq);
        EXPECT_FLOAT_EQ (processor->starA.phase, c.phase) << "ppq " << c.ppq;
    }

    // Stopped transport, a free generator or a position that is not a number: the phase is left alone.
    processor->starA.phase = 0.9f;
    processor->alignPhase (processor->starA, 'a', false, 5.0);
    EXPECT_EQ (processor->starA.phase, 0.9f);
    processor->alignPhase (processor->starA, 'a', true, std::numeric_limits<double>::infinity());
    EXPECT_EQ (processor->starA.phase, 0.9f);
    processor->alignPhase (processor->starB, 'b', true, 5.0);
    // 0.25 is the phase prepareToPlay gave generator B, which was never synced here.
    EXPECT_EQ (processor->starB.phase, 0.25f);
}

TEST (Sweeps, StoppedTransportLetsTheSyncedGeneratorRunOn)
{
    auto processor = preparedProcessor (rate48k);
    syncTo (*processor, 'a', 4); // 1/4 at 120 BPM: 2 Hz
    // Position 3.0 is a whole number of beats, so locking to it would restart each block at phase
    // 0. Running on, the phase grows by 480 * 2 / 48000 = 0.02 a block and reaches 0.1 after five.
    auto head = FakePlayHead::playing (120.0, 3.0, false);
    processor->setPlayHead (&head);

    juce::AudioBuffer<float> block (2, 480);
    for (int b = 1; b <= 5; ++b)
    {
        block.clear();
        process (*processor, block);
        EXPECT_NEAR (processor->starA.phase, std::fmod (b * 480 * 2.0 / rate48k, 1.0), 1e-4) << "block " << b;
    }

    // Once playing, each block starts from the song position.
    head.info->setIsPlaying (true);
    // The processor was given the address of head, so this change is seen by the next block. 2.25
    // beats on a 1/4 cycle is phase 0.25, and the block then adds 0.02.
    head.info->setPpqPosition (2.25);
    process (*processor, block);
    EXPECT_NEAR (processor->starA.phase, std::fmod (0.25 + 480 * 2.0 / rate48k, 1.0), 1e-4);
}

TEST (Sweeps, PhasorBFollowsGeneratorOneInStepOrHalfACycleApart)
{
    for (const float syncRev : { 0.0f, 1.0f })
    {
        auto processor = preparedProcessor (rate48k);
        setPlain (*processor, "bSweep", 0.0f);
        setPlain (*processor, "b_rate", 7.0f); // its own rate must not matter while it follows
        // No block is processed in this test, so both generators must be handed their settings
        // before the first advance.
        processor->updateStarSettings (processor->starA, 'a', 120.0);
        processor->updateStarSettings (processor->starB, 'b', 120.0);

        for (int n = 0; n < 2000; ++n)
        {
            (void) processor->advanceSweeps (0, 0, syncRev);
            // B's value came from A's phase after the advance; B then took one step of its own.
            float followed = processor->starA.phase + syncRev * 0.5f;
            // Wraps the half-cycle offset: A at 0.7 with syncRev 1 gives 1.2, which becomes 0.2.
            // B's phase is rewritten from A's on every sample, so its own rate adds one step and
            // never builds up.
            followed -= std::floor (followed);
            float expected = followed + processor->starB.phaseInc;
            if (expected >= 1.0f)
                expected -= 1.0f;
            ASSERT_FLOAT_EQ (processor->starB.phase, expected) << "sample " << n;
        }
    }
}

// A depth of 0.6 around a centre of 0.5 swings 0.3 each way, from 0.2 to 0.8. The first two
// positions belong to A's channels and the third to B.
TEST (Sweeps, PositionsSwingAroundTheCentreByHalfTheDepth)
{
    auto processor = preparedProcessor (rate48k);
    setPlain (*processor, "opto", 0.0f);
    setPlain (*processor, "a_depth", 0.6f);
    setPlain (*processor, "a_centre", 0.5f);
    setPlain (*processor, "a_rate", 5.0f);
    setPlain (*processor, "bSweep", 2.0f); // Pedal
    setPlain (*processor, "b_centre", 0.3f);
    setPlain (*processor, "b_depth", 1.0f);
    // Lets the parameter ramps arrive first; a centre or depth still moving would break the tight
    // tolerances below.
    settle (*processor);

    float lowest = 1.0f, highest = 0.0f;
    // One second at 5 Hz covers five full cycles, so both extremes are reached whatever phase
    // settle left behind.
    for (int n = 0; n < 48000; ++n)
    {
        const auto positions = processor->advanceSweeps (0, 2, 0.0f);
        lowest = std::min (lowest, positions[0]);
        highest = std::max (highest, positions[0]);
        EXPECT_EQ (positions[0], positions[1]);
        ASSERT_NEAR (positions[2], 0.3f, 1e-6f);
    }
    EXPECT_NEAR (lowest, 0.2f, 0.01f);
    EXPECT_NEAR (highest, 0.8f, 0.01f);

    // Depth 0 holds the centre, clamped to the top of the range.
    setPlain (*processor, "a_depth", 0.0f);
    setPlain (*processor, "a_centre", 1.0f);
    settle (*processor);
    for (int n = 0; n < 1000; ++n)
        ASSERT_NEAR (processor->advanceSweeps (0, 2, 0.0f)[0], 1.0f, 1e-6f);
}

TEST (Sweeps, PedalHoldsPhasorAAtItsCentreWhileGeneratorOneStillDrivesB)
{
    auto processor = preparedProcessor (rate48k);
    setPlain (*processor, "aSweep", 1.0f);
    setPlain (*processor, "bSweep", 0.0f);
    setPlain (*processor, "a_centre", 0.4f);
    setPlain (*processor, "opto", 0.0f);
    settle (*processor);

    const float phaseBefore = processor->starA.phase;
    float lowestB = 1.0f, highestB = 0.0f;
    for (int n = 0; n < 96000; ++n)
    {
        const auto positions = processor->advanceSweeps (1, 0, 0.0f);
        ASSERT_NEAR (positions[0], 0.4f, 1e-6f);
        // Starting the low mark at 1 and the high mark at 0 lets the first sample set both.
        lowestB = std::min (lowestB, positions[2]);
        highestB = std::max (highestB, positions[2]);
    }
    EXPECT_NE (processor->starA.phase, phaseBefore);
    EXPECT_GT (highestB - lowestB, 0.5f);
}

// Each call moves the square's output 0.4 % of the remaining distance to its target, so the value
// depends on earlier calls: 0.004, then 0.004 + 0.996 * 0.004 = 0.007984. Phases below one half
// aim at 0, later ones at 1.
TEST (Sweeps, SquareEdgesRiseByPointFourPercentPerSample)
{
    Star star;
    star.shape = Star::Shape::square;
    EXPECT_EQ (star.generatorValue (0.2f), 0.0f);
    float previous = 0.0f;
    for (int n = 0; n < 10; ++n)
    {
        const float value = star.generatorValue (0.6f);
        EXPECT_NEAR (value - previous, (1.0f - previous) * 0.004f, 1e-7f);
        previous = value;
    }

    // The sine follows the phase directly, from 0 at the start to 1 at half a cycle, and carries
    // nothing over from the unfinished square edge.
    star.shape = Star::Shape::sine;
    EXPECT_NEAR (star.generatorValue (0.0f), 0.0f, 1e-7f);
    EXPECT_NEAR (star.generatorValue (0.25f), 0.5f, 1e-6f);
    EXPECT_NEAR (star.generatorValue (0.5f), 1.0f, 1e-7f);
}

TEST (Sweeps, OptoLagsAndBendsThePosition)
{
    struct Case
    {
        float amount;
        double riseSeconds, fallSeconds;
    };
    // Both time constants grow linearly with the amount: rise is 0.5 ms plus 6 ms times the
    // amount, fall 0.8 ms plus 60 ms times it. Half the amount therefore gives 3.5 ms and 30.8 ms.
    for (const Case c : { Case { 0.0f, 0.0005, 0.0008 }, Case { 1.0f, 0.0065, 0.0608 }, Case { 0.5f, 0.0035, 0.0308 } })
    {
        SCOPED_TRACE (c.amount);
        OptoFollower follower;
        follower.sampleRate = (float) rate48k;
        follower.amount = c.amount;
        // Must come after the sample rate and amount are set, since the coefficients are derived
        // from them.
        follower.computeCoefficients();

        // One time constant after a step up, the lamp has covered 1 - 1/e of the way.
        const int riseSamples = (int) std::lround (c.riseSeconds * rate48k);
        for (int n = 0; n < riseSamples; ++n)
            (void) follower.follow (1.0f);
        // Reads the state, not the returned value, because follow also bends its result by the
        // curve checked further down.
        EXPECT_NEAR (follower.state, 1.0 - std::exp (-1.0), 0.01);

        // A full second is over 150 of the slowest rise constants, so the fall starts from
        // practically 1 and is down to 1/e, about 0.368, after one constant.
        for (int n = 0; n < 48000; ++n)
            (void) follower.follow (1.0f);
        const int fallSamples = (int) std::lround (c.fallSeconds * rate48k);
        for (int n = 0; n < fallSamples; ++n)
            (void) follower.follow (0.0f);
        EXPECT_NEAR (follower.state, std::exp (-1.0), 0.01);
    }

    OptoFollower full;
    full.amount = 1.0f;
    full.state = 0.5f;
    full.riseCoeff = full.fallCoeff = 0.0f; // hold the lamp still to read the curve
    EXPECT_NEAR (full.follow (0.5f), 0.891f, 0.001f);
    OptoFollower none;
    none.amount = 0.0f;
    none.state = 0.5f;
    none.riseCoeff = none.fallCoeff = 0.0f;
    EXPECT_EQ (none.follow (0.5f), 0.5f);
}

TEST (Sweeps, PrepareStartsPhasorBAQuarterCycleAhead)
{
    auto processor = preparedProcessor (rate48k);
    // Phases unlike the starting ones make the reset visible.
    processor->starA.phase = 0.7f;
    processor->starB.phase = 0.1f;
    processor->prepareToPlay (rate48k, 512);
    EXPECT_EQ (processor->starA.phase, 0.0f);
    EXPECT_EQ (processor->starB.phase, 0.25f);
    EXPECT_EQ (processor->starA.cores[0].coeff, -1.0f);
    EXPECT_EQ (processor->starB.optos[1].state, 0.0f);
}

TEST (Sweeps, StageCountAndOptoChangesTakeEffectAtTheNextBlock)
{
    auto processor = preparedProcessor (rate48k);
    juce::AudioBuffer<float> block (2, 64);
    process (*processor, block);
    EXPECT_EQ (processor->starA.cores[0].numStages, 6);

    setPlain (*processor, "stages", 1.0f);
    setPlain (*processor, "opto", 0.25f);
    // The parameter has already changed, but the cores keep 6 stages until a block picks the new
    // count up.
    EXPECT_EQ (processor->starB.cores[1].numStages, 6);
    process (*processor, block);
    for (auto* star : { &processor->starA, &processor->starB })
    {
        EXPECT_EQ (star->cores[0].numStages, 12);
        EXPECT_EQ (star->cores[1].numStages, 12);
        EXPECT_EQ (star->optos[0].amount, 0.25f);
        EXPECT_EQ (star->optos[1].amount, 0.25f);
    }
}

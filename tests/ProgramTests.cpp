/*
 * Follows a program selection from two sides: what a listening host is told, and what the
 * parameters hold afterwards. GestureLog writes the host's callbacks down as text in the order
 * they come, and the first test reads that list in threes. The other tests call setCurrentProgram
 * and read names, values or divisions back from the processor.
 */
#include "TestHelpers.h"

using namespace testing_support;

namespace
{
/** Records what a host hears while a program is selected. */
struct GestureLog final : juce::AudioProcessorListener
{
    std::vector<std::string> events;
    VornelProcessor& processor;

    explicit GestureLog (VornelProcessor& p)
        : processor (p)
    {
        // Registered here and removed in the destructor, so the log has to be destroyed before the
        // processor it refers to. Declaring it after the processor ensures that.
        processor.addListener (this);
    }
    ~GestureLog() override { processor.removeListener (this); }

    std::string idOf (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])
            ->getParameterID()
            .toStdString();
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.push_back ("set " + idOf (index));
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ("begin " + idOf (index));
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ("end " + idOf (index));
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

} // namespace

TEST (Programs, SelectionAnnouncesOneGesturePerValueWithTheRateLast)
{
    VornelProcessor processor;
    GestureLog log (processor);
    processor.setCurrentProgram (5);

    // 25 values with three events each: begin, set, end. It asserts because the loop below reads i
    // + 1 and i + 2 without a check of its own.
    ASSERT_EQ (log.events.size(), 75u);
    std::vector<std::string> order;
    for (size_t i = 0; i < log.events.size(); i += 3)
    {
        // Drops the six characters of "begin ", so "begin routing" leaves "routing". The three
        // comparisons then require the whole group to carry that one id.
        const auto id = log.events[i].substr (6);
        EXPECT_EQ (log.events[i], "begin " + id);
        EXPECT_EQ (log.events[i + 1], "set " + id);
        EXPECT_EQ (log.events[i + 2], "end " + id);
        order.push_back (id);
    }

    // The shared values come first, then phasor A, then phasor B. Within each phasor the rate
    // follows its sync switch and everything else.
    const std::vector<std::string> expectedOrder {
        "routing", "stages",  "aSweep",  "bSweep",   "syncRev",  "opto",  "colour", "mix",    "output",
        "a_on",    "a_sync",  "a_shape", "a_depth",  "a_centre", "a_fb",  "a_int",  "a_rate", "b_on",
        "b_sync",  "b_shape", "b_depth", "b_centre", "b_fb",     "b_int", "b_rate",
    };
    EXPECT_EQ (order, expectedOrder);
}

TEST (Programs, OutOfRangeIndicesChangeNothing)
{
    VornelProcessor processor;
    processor.setCurrentProgram (3);
    // Moves mix off the program's value, so that a call which wrongly selected program 3 again
    // would show in the comparison.
    setPlain (processor, "mix", 0.123f);
    const auto before = allPlainValues (processor);

    // 30 is the first index past the end; the others are far beyond it or negative.
    for (const int index : { 30, -1, 1000, std::numeric_limits<int>::min() })
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_EQ (allPlainValues (processor), before);
        EXPECT_EQ (processor.getProgramName (index), "");
    }
}

TEST (Programs, NamesAreFixedAndTheLastIsVornelRide)
{
    VornelProcessor processor;
    EXPECT_EQ (processor.getProgramName (29), "Vornel Ride");
    processor.changeProgramName (0, "x");
    EXPECT_EQ (processor.getProgramName (0), "Twin Orbit");
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE (processor.getProgramName (i).isEmpty()) << i; // some hosts refuse an empty name
}

// Sets the four values before going through every program, so one program that writes any of them
// is enough to fail.
TEST (Programs, PowerBypassAndVolumesAreNeverTouched)
{
    VornelProcessor processor;
    setPlain (processor, "power", 0.0f);
    setPlain (processor, "bypass", 1.0f);
    setPlain (processor, "inVol", -7.5f);
    setPlain (processor, "outVol", 3.2f);
    for (int index = 0; index < 30; ++index)
    {
        processor.setCurrentProgram (index);
        EXPECT_EQ (plain (processor, "power"), 0.0f);
        EXPECT_EQ (plain (processor, "bypass"), 1.0f);
        // The volumes get a tolerance because a value passes through its normalised place and may
        // come back off by a rounding; 0 and 1 are the ends of a switch and return exactly.
        EXPECT_NEAR (plain (processor, "inVol"), -7.5f, 1e-5f);
        EXPECT_NEAR (plain (processor, "outVol"), 3.2f, 1e-5f);
    }
}

TEST (Programs, ASyncedRateKeepsItsKnobPositionWhenSyncIsSwitchedOff)
{
    VornelProcessor processor;
    processor.setCurrentProgram (5); // Pulsar (Synced): 1/8 on A, 1/4 on B
    EXPECT_EQ (processor.divisionIndex ('a'), 5);
    EXPECT_EQ (processor.divisionIndex ('b'), 4);
    // Only the switch moves here. The rate must already sit at the knob place that reads as 6.54
    // Hz once sync is off.
    setPlain (processor, "a_sync", 0.0f);
    EXPECT_NEAR (plain (processor, "a_rate"), 6.54f, 0.01f);
}

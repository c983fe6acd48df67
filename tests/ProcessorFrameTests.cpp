/*
 * Checks what the processor tells a host outside audio processing: its fixed answers, the bus
 * layouts it accepts and the values its parameters start from. Each test builds its own
 * VornelProcessor, so no setting passes from one test to the next. Parameter values go in and out
 * through the helpers setPlain and plain, in the parameter's own units.
 */
#include "TestHelpers.h"

using namespace testing_support;

namespace
{
using Set = juce::AudioChannelSet;

// An empty list gives a layout with no bus at all on that side. That differs from a bus that is
// present but holds the disabled set, and the table of cases below uses both.
juce::AudioProcessor::BusesLayout layoutOf (std::vector<Set> ins, std::vector<Set> outs)
{
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : ins)
        layout.inputBuses.add (set);
    for (const auto& set : outs)
        layout.outputBuses.add (set);
    return layout;
}
} // namespace

TEST (ProcessorFrame, FreshProcessorAnswersTheHostsFixedQuestions)
{
    VornelProcessor processor;
    EXPECT_EQ (processor.getName(), "Orvalis");
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.1);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.hasEditor()) << "the plug-in's entry gives it its panel";
    EXPECT_EQ (processor.getNumPrograms(), 30);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Twin Orbit");
    EXPECT_FLOAT_EQ (processor.ledA.load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.ledB.load(), 0.5f);
    EXPECT_FLOAT_EQ (processor.inputPeak.load(), 0.0f);

    // These assert rather than expect because the lines below dereference bus 0 of each side, and
    // getBus returns null for an index that has no bus. The argument true asks for the input side.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

TEST (ProcessorFrame, TailStaysATenthOfASecondWhateverTheSettings)
{
    VornelProcessor processor;
    setPlain (processor, "power", 0.0f);
    setPlain (processor, "bypass", 1.0f);
    setPlain (processor, "stages", 1.0f);
    EXPECT_DOUBLE_EQ (processor.getTailLengthSeconds(), 0.1);
}

TEST (ProcessorFrame, AcceptsMonoAndStereoLayoutsOnly)
{
    // Output may be as wide as the input or wider, up to stereo: mono to stereo passes, stereo to
    // mono does not.
    VornelProcessor processor;
    struct Case
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    };
    // clang-format off
    const Case cases[] {
        { "mono to mono",       layoutOf ({ Set::mono() },   { Set::mono() }),          true  },
        { "mono to stereo",     layoutOf ({ Set::mono() },   { Set::stereo() }),        true  },
        { "stereo to stereo",   layoutOf ({ Set::stereo() }, { Set::stereo() }),        true  },
        { "stereo to mono",     layoutOf ({ Set::stereo() }, { Set::mono() }),          false },
        { "LCR out",            layoutOf ({ Set::stereo() }, { Set::createLCR() }),     false },
        { "quad in",            layoutOf ({ Set::quadraphonic() }, { Set::stereo() }),  false },
        { "5.1 both",           layoutOf ({ Set::create5point1() }, { Set::create5point1() }), false },
        { "no input bus",       layoutOf ({},                { Set::stereo() }),        false },
        { "no output bus",      layoutOf ({ Set::stereo() }, {}),                       false },
        { "disabled input",     layoutOf ({ Set::disabled() }, { Set::stereo() }),      false },
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted) << c.what;
}

// A fresh processor already reports program 0 as current, so its defaults must be that program's
// values, or the host would show a name that doesn't match the sound.
TEST (ProcessorFrame, FreshParametersEqualTheFirstProgram)
{
    VornelProcessor fresh;
    VornelProcessor selected;
    setPlain (selected, "routing", 3.0f); // move something so the selection has work to do
    selected.setCurrentProgram (0);

    // Goes through the whole parameter list, so parameters the program doesn't set are compared
    // too.
    for (auto* p : fresh.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        EXPECT_FLOAT_EQ (plain (selected, ranged->getParameterID().toRawUTF8()),
                         plain (fresh, ranged->getParameterID().toRawUTF8()))
            << ranged->getParameterID();
    }
}

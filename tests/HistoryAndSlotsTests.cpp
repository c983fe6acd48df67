// Undo and redo over the musician's steps, and the A/B slots, as the panel drives them.

#include "TestHelpers.h"

#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

using namespace testing_support;

namespace
{
// Checks that a musician's steps can be taken back and forth, and that slots A and B keep their
// own sound through switches, saved states and presets. The first tests drive the history alone,
// with tiny settings made here whose first value tells one step from the next. The others drive a
// whole processor as the panel or a host would, note its parameter values after each action, and
// compare them after undo, redo, a switch or a reload.
SettingsHistory::Settings settingsWith (float first, int program = 0)
{
    return { { first, 0.5f }, program, 0, {}, {}, false };
}

/** A turn of a control on the panel: press, a few moves, release. */
void turn (VornelProcessor& processor, const char* id, std::initializer_list<float> plainValues)
{
    // The begin and end of the gesture bracket the moves, so the processor can count them as one
    // step however many values pass. The values come in the parameter's own units and are scaled
    // to 0 to 1, as the host interface expects.
    auto& p = parameter (processor, id);
    p.beginChangeGesture();
    for (const float value : plainValues)
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    p.endChangeGesture();
}

juce::MemoryBlock stateOf (VornelProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
} // namespace

TEST (SettingsHistory, StepsBackAndForthAndForgetsTheRedoneOnANewStep)
{
    SettingsHistory history;
    EXPECT_FALSE (history.undo().has_value());
    EXPECT_FALSE (history.redo().has_value());

    history.record (settingsWith (0.1f), settingsWith (0.1f), "nothing");
    EXPECT_FALSE (history.canUndo()) << "a step that changed nothing is no step";

    history.record (settingsWith (0.1f), settingsWith (0.2f), "first");
    history.record (settingsWith (0.2f), settingsWith (0.3f, 4), "second");
    EXPECT_EQ (history.undoName(), "second");
    // Undo hands back the settings from before the step, and redo those from after it. So undoing
    // "second" gives 0.2, undoing "first" gives 0.1, and redoing "first" gives 0.2 again.
    EXPECT_EQ (history.undo(), settingsWith (0.2f));
    EXPECT_EQ (history.undo(), settingsWith (0.1f));
    EXPECT_FALSE (history.undo().has_value());
    EXPECT_EQ (history.redoName(), "first");
    EXPECT_EQ (history.redo(), settingsWith (0.2f));

    // "second" is still waiting to be redone here. The new step drops it but keeps "first" behind
    // it, so the two undos below pass through 0.2 to 0.1.
    history.record (settingsWith (0.2f), settingsWith (0.9f), "other");
    EXPECT_FALSE (history.canRedo());
    EXPECT_EQ (history.undo(), settingsWith (0.2f));
    EXPECT_EQ (history.undo(), settingsWith (0.1f));
    EXPECT_FALSE (history.canUndo());
}

TEST (SettingsHistory, KeepsOnlyTheNewestSteps)
{
    SettingsHistory history;
    // Step i goes from i to i + 1. With 50 more than the history holds, steps 0 to 49 fall off the
    // old end, and the last undo gives the start of step 50, which is 50.
    const int recorded = (int) SettingsHistory::mostSteps + 50;
    for (int i = 0; i < recorded; ++i)
        history.record (settingsWith ((float) i), settingsWith ((float) i + 1.0f), juce::String (i));

    int undone = 0;
    std::optional<SettingsHistory::Settings> last;
    while (const auto step = history.undo())
        last = step, ++undone;
    EXPECT_EQ (undone, (int) SettingsHistory::mostSteps);
    EXPECT_EQ (last, settingsWith (50.0f));
}

TEST (UndoAndSlots, EachGestureProgramAndSwitchIsOneStepBackAndForth)
{
    VornelProcessor processor;
    // Entry k holds the values and the slot after k steps, with entry 0 for the untouched
    // processor. The loops below rely on this, so `seen` has to be called exactly once after each
    // action that counts as a step: five here, which makes `last` 5.
    std::vector<std::vector<float>> values { allPlainValues (processor) };
    std::vector<int> slots { 0 };
    const auto seen = [&] {
        values.push_back (allPlainValues (processor));
        slots.push_back (processor.activeSlot());
    };

    turn (processor, "mix", { 0.2f, 0.25f, 0.3f });
    seen();
    processor.selectProgram (5);
    seen();
    processor.switchSlot();
    seen();
    EXPECT_EQ (processor.activeSlot(), 1);
    EXPECT_EQ (values[3], values[2]) << "B starts as a copy of A";
    turn (processor, "a_fb", { 0.8f });
    seen();
    turn (processor, "colour", { 0.4f, 0.7f });
    seen();
    EXPECT_EQ (processor.undoName(), "Colour");

    const int last = (int) values.size() - 1;
    for (int k = last - 1; k >= 0; --k)
    {
        processor.undo();
        EXPECT_EQ (allPlainValues (processor), values[(size_t) k]) << "undone to step " << k;
        EXPECT_EQ (processor.activeSlot(), slots[(size_t) k]) << "undone to step " << k;
    }
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // One undo more than there are steps leaves the first state alone.
    processor.undo();
    EXPECT_EQ (allPlainValues (processor), values[0]);

    for (int k = 1; k <= last; ++k)
    {
        processor.redo();
        EXPECT_EQ (allPlainValues (processor), values[(size_t) k]) << "redone to step " << k;
        EXPECT_EQ (processor.activeSlot(), slots[(size_t) k]) << "redone to step " << k;
    }
    EXPECT_EQ (processor.getCurrentProgram(), 5);

    // A back on its own, as it was before the switch; B as it was left.
    processor.switchSlot();
    // Entry 2 is the last one taken before the switch to B; the turns of feedback and colour after
    // it went to B and must not show in A.
    EXPECT_EQ (allPlainValues (processor), values[2]);
    processor.switchSlot();
    EXPECT_EQ (allPlainValues (processor), values[(size_t) last]);
}

TEST (UndoAndSlots, WhatTheHostDoesIsNotAStep)
{
    VornelProcessor processor;
    turn (processor, "mix", { 0.3f });
    ASSERT_TRUE (processor.canUndo());
    const auto name = processor.undoName();

    auto& output = parameter (processor, "output");
    output.setValueNotifyingHost (output.convertTo0to1 (-6.0f));   // automation
    processor.setCurrentProgram (9);                               // the host's program list
    turn (processor, "a_depth", { plain (processor, "a_depth") }); // a press that moves nothing
    // The turn of the mix is still the newest step: a value set outside a gesture, a program set
    // through the host's call and a gesture that ends where it began each left the history alone.
    EXPECT_EQ (processor.undoName(), name);

    // A host's restore is another session: nothing to step back into.
    VornelProcessor other;
    const auto state = stateOf (other);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (processor.canUndo());
}

TEST (UndoAndSlots, BothSlotsAreSavedAndAStateWithoutThemLoadsAsBefore)
{
    VornelProcessor processor;
    processor.selectProgram (11);
    const auto a = allPlainValues (processor);
    processor.switchSlot();
    processor.selectProgram (22);
    turn (processor, "mix", { 0.35f });
    const auto b = allPlainValues (processor);

    const auto state = stateOf (processor);
    VornelProcessor restored;
    ASSERT_TRUE (restored.restoreState (state.getData(), (int) state.getSize()));
    // The state was saved with B in use, so it must open on B, with A waiting behind the switch.
    EXPECT_EQ (restored.activeSlot(), 1);
    EXPECT_EQ (allPlainValues (restored), b);
    EXPECT_EQ (restored.getCurrentProgram(), 22);
    restored.switchSlot();
    EXPECT_EQ (allPlainValues (restored), a);
    EXPECT_EQ (restored.getCurrentProgram(), 11);

    // What a version without A/B reads: the root's values, the slot in use; the rest sits in one
    // child it passes over.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program"), 22);
    EXPECT_NEAR (xml->getChildByAttribute ("id", "mix")->getDoubleAttribute ("value"), 0.35, 1e-6);
    EXPECT_EQ (xml->getNumChildElements(), (int) Parameters::count + 1); // and the A/B child

    // A state from before: one slot, A; the first switch copies it.
    VornelProcessor plainOne;
    plainOne.setCurrentProgram (4);
    const auto before = stateOf (plainOne);
    // This processor still holds two slots from the state loaded earlier. Loading one without an
    // A/B part has to drop the old B, or the switch below would bring back program 22 and not a
    // copy of A.
    ASSERT_TRUE (restored.restoreState (before.getData(), (int) before.getSize()));
    EXPECT_EQ (restored.activeSlot(), 0);
    const auto onlyA = allPlainValues (restored);
    restored.switchSlot();
    EXPECT_EQ (allPlainValues (restored), onlyA);
}

TEST (UndoAndSlots, ADamagedSlotIsReadAsFarAsItMakesSense)
{
    VornelProcessor defaults;
    const auto defaultValues = allPlainValues (defaults);
    struct Case
    {
        const char* what;
        const char* compare;
        int slot;
        float mixInOther; // -1: no other slot
    };
    // An active slot of 7 falls back to A, a mix of 9 is held to the top of its range at 1, and
    // "nan" is read as 0. Any negative last field, -1 or -2 alike, means that the other slot gives
    // no value of its own to look for.
    const std::vector<Case> cases {
        { "no slot inside", R"(<AB active="1"/>)", 1, -1.0f },
        { "a slot past B", R"(<AB active="7"><SLOT><PARAM id="mix" value="0.2"/></SLOT></AB>)", 0, 0.2f },
        { "a value past the range", R"(<AB active="0"><SLOT><PARAM id="mix" value="9"/></SLOT></AB>)", 0, 1.0f },
        { "a value not a number", R"(<AB active="0"><SLOT><PARAM id="mix" value="nan"/></SLOT></AB>)", 0, 0.0f },
        { "a parameter unknown", R"(<AB active="1"><SLOT><PARAM id="nope" value="3"/></SLOT></AB>)", 1, -2.0f },
    };
    for (const auto& c : cases)
    {
        // The root carries a program number but no parameter values, so the slot in use must come
        // out at the defaults whatever the damaged part says. That keeps the two slots apart: a
        // 0.2 meant for the other slot would show at once in the one in use.
        const auto text =
            std::string (R"(<?xml version="1.0" encoding="UTF-8"?><Orvalis program="2">)") + c.compare + "</Orvalis>";
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), block);

        VornelProcessor processor;
        ASSERT_TRUE (processor.restoreState (block.getData(), (int) block.getSize())) << c.what;
        EXPECT_EQ (processor.activeSlot(), c.slot) << c.what;
        EXPECT_EQ (allPlainValues (processor), defaultValues) << c.what;

        processor.switchSlot();
        if (c.mixInOther >= 0.0f)
            EXPECT_FLOAT_EQ (plain (processor, "mix"), c.mixInOther) << c.what;
        else
            EXPECT_EQ (allPlainValues (processor), defaultValues) << c.what << ": the other slot is the one in use";
    }
}

TEST (UndoAndSlots, APresetLoadsAsOneStepAndABadOneChangesNothing)
{
    juce::TemporaryFile folder;
    // TemporaryFile only picks a free name, so the folder has to be made before a preset can be
    // saved into it. Saving gives back an error text, empty when it worked.
    ASSERT_TRUE (folder.getFile().createDirectory());
    VornelProcessor source;
    source.setCurrentProgram (17);
    setPlain (source, "mix", 0.42f);
    ASSERT_EQ (orvalis::presets::save (folder.getFile(), "Mine", stateOf (source)), "");
    const auto bad = folder.getFile().getChildFile ("Bad.vstpreset");
    bad.replaceWithText ("VST3 no more");

    VornelProcessor processor;
    processor.panelZoom = 1.5;
    turn (processor, "mix", { 0.1f });
    const auto before = allPlainValues (processor);
    juce::String why;
    EXPECT_FALSE (processor.loadPreset (bad, why));
    EXPECT_TRUE (why.contains ("cut short")) << why;
    EXPECT_EQ (allPlainValues (processor), before);
    // The refused file added no step: the newest is still the turn of the mix, whose display name
    // is "Dry/Wet".
    EXPECT_EQ (processor.undoName(), "Dry/Wet");

    ASSERT_TRUE (processor.loadPreset (folder.getFile().getChildFile ("Mine.vstpreset"), why)) << why;
    EXPECT_EQ (allPlainValues (processor), allPlainValues (source));
    EXPECT_EQ (processor.getCurrentProgram(), 17);
    EXPECT_DOUBLE_EQ (processor.panelZoom.load(), 1.5) << "a sound does not resize the panel";
    EXPECT_EQ (processor.undoName(), "Preset Mine");
    processor.undo();
    EXPECT_EQ (allPlainValues (processor), before);
}

TEST (UndoAndSlots, TheCleanColourSwitchBelongsToEachStepAndEachSlot)
{
    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    VornelProcessor clean;
    clean.setCleanColour (true);
    ASSERT_EQ (orvalis::presets::save (folder.getFile(), "Clean", stateOf (clean)), "");

    // A preset pick that turns it on, undone and redone, with the latency that goes with it.
    VornelProcessor processor;
    // Prepared first, so that the latency can be read as in a running session: above zero with the
    // clean colour on, zero with it off. Undo and redo must move both together, or the host would
    // line up its tracks by the wrong delay.
    processor.prepareToPlay (48000.0, 512);
    juce::String why;
    ASSERT_TRUE (processor.loadPreset (folder.getFile().getChildFile ("Clean.vstpreset"), why)) << why;
    ASSERT_TRUE (processor.isCleanColour());
    const auto latency = processor.getLatencySamples();
    EXPECT_GT (latency, 0);
    processor.undo();
    EXPECT_FALSE (processor.isCleanColour());
    EXPECT_EQ (processor.getLatencySamples(), 0);
    processor.redo();
    EXPECT_TRUE (processor.isCleanColour());
    EXPECT_EQ (processor.getLatencySamples(), latency);

    // The switch on the panel is a step of its own.
    processor.selectCleanColour (false);
    // selectCleanColour records a step under a name of its own, and the undo below takes back just
    // that, leaving the preset's clean colour on.
    EXPECT_EQ (processor.undoName(), "Clean colour off");
    processor.undo();
    EXPECT_TRUE (processor.isCleanColour());

    // Each slot keeps its own: A on, B off, through switches and a save and reopen.
    processor.switchSlot();
    EXPECT_TRUE (processor.isCleanColour()) << "the first switch copies A";
    processor.selectCleanColour (false);
    processor.switchSlot();
    EXPECT_TRUE (processor.isCleanColour()) << "A";
    processor.switchSlot();
    EXPECT_FALSE (processor.isCleanColour()) << "B";
    const auto state = stateOf (processor);
    VornelProcessor reopened;
    ASSERT_TRUE (reopened.restoreState (state.getData(), (int) state.getSize()));
    EXPECT_FALSE (reopened.isCleanColour()) << "B, in use";
    reopened.switchSlot();
    EXPECT_TRUE (reopened.isCleanColour()) << "A, reopened";

    // A state whose other slot was saved before slots kept their own: it shares the one in use.
    const auto text = std::string (R"(<?xml version="1.0" encoding="UTF-8"?><Orvalis program="2" cleanColour="1">)") +
                      R"(<AB active="0"><SLOT program="3"/></AB></Orvalis>)";
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text), older);
    // The SLOT element has no cleanColour attribute, while the root has it on. B was off in the
    // state this processor held before, so finding it on after the switch shows that the value
    // came from the root and not from what was left over.
    ASSERT_TRUE (reopened.restoreState (older.getData(), (int) older.getSize()));
    reopened.switchSlot();
    EXPECT_TRUE (reopened.isCleanColour());
}

// The processor's parts, each alone: the parameter table as the engine reads it, the factory
// programs' values, the saved state's form and the slots.

#include "TestHelpers.h"

#include "processor/HistoryAndSlots.h"
#include "processor/LiveParameters.h"
#include "processor/Programs.h"
#include "processor/SavedState.h"
#include "processor/UserPresets.h"

#include <memory>

using namespace testing_support;

// Moves one parameter at a time and compares the engine's input before and after. The id says
// which part may change: "mix" and "aSweep" hold no underscore and must change the globals alone,
// while "a_rate" must change a alone.
TEST (ParameterTable, EachParameterReachesTheEngineAndOnlyThroughItsOwnPhasor)
{
    for (int index = 0; index < (int) Parameters::count; ++index)
    {
        // A new processor for each turn keeps the earlier moves out of the comparison, so a
        // difference can only come from this parameter.
        VornelProcessor processor;
        const LiveParameters live (processor.parameterState);
        const auto before = live.engineInput (false, false);

        auto* moved = processor.getParameters()[index];
        // Jumps to the far end of the range, at least half of it away: a place of 0.3 goes to 1,
        // and 0.5 goes to 0. A small nudge could be rounded away on a switch or a choice.
        moved->setValueNotifyingHost (moved->getValue() < 0.5f ? 1.0f : 0.0f);
        const auto after = live.engineInput (false, false);

        const auto id = dynamic_cast<juce::RangedAudioParameter*> (moved)->getParameterID();
        const bool globalChanged = ! before.sameGlobals (after);
        const bool aChanged = before.a != after.a;
        const bool bChanged = before.b != after.b;
        // Each check compares two booleans, so it fails both when a move doesn't arrive and when
        // it spills into a part that isn't its own.
        EXPECT_EQ (globalChanged, ! id.containsChar ('_')) << id;
        EXPECT_EQ (aChanged, id.startsWith ("a_")) << id;
        EXPECT_EQ (bChanged, id.startsWith ("b_")) << id;
    }
}

// Holds blockInput to the answer engineInput gives from the same parameters. One LiveParameters
// serves the whole test, so each comparison runs on an object that has already answered for
// earlier values.
TEST (ParameterTable, ABlockHearsEveryMoveOfAValueAndEitherSwitch)
{
    VornelProcessor processor;
    LiveParameters live (processor.parameterState);
    const auto same = [] (const EngineInput& x, const EngineInput& y) {
        return x.sameGlobals (y) && x.a == y.a && x.b == y.b;
    };
    for (int index = 0; index < (int) Parameters::count; ++index)
    {
        (void) live.blockInput (false, false);
        // The call above has just answered for the old value, so the next blockInput has to notice
        // this single move. Moves pile up from turn to turn.
        auto* moved = processor.getParameters()[index];
        moved->setValueNotifyingHost (moved->getValue() < 0.5f ? 1.0f : 0.0f);
        EXPECT_TRUE (same (live.blockInput (false, false), live.engineInput (false, false)))
            << dynamic_cast<juce::RangedAudioParameter*> (moved)->getParameterID();
    }
    // Each switch goes on and off again. The inner loop ends and starts at false, so a step of the
    // outer loop changes bypassed alone.
    for (const bool bypassed : { false, true, false })
        for (const bool clean : { false, true, false })
            EXPECT_TRUE (same (live.blockInput (bypassed, clean), live.engineInput (bypassed, clean)))
                << bypassed << clean;
}

TEST (ParameterTable, TheEngineStartsFromTheDefaultsAndTheHostsBypass)
{
    VornelProcessor processor;
    const LiveParameters live (processor.parameterState);
    const auto input = live.engineInput (false, true);
    // A default-constructed EngineInput is the reference. Only cleanColour is set on it, because
    // the call above passes true as its second argument.
    EngineInput engineDefaults;
    engineDefaults.cleanColour = true;
    EXPECT_TRUE (input.sameGlobals (engineDefaults));

    // The engine's own defaults are phasor A's, but for the division, which only a synced rate
    // reads: the knob's place picks it. B's rate is its own.
    PhasorInput phasorDefaults;
    phasorDefaults.division = 2;
    // The rate comes back from the skewed knob's normalised place, off by a rounding.
    EXPECT_NEAR (input.a.rateHz, phasorDefaults.rateHz, 1.0e-6f);
    // Once the rate has passed its tolerance it is copied over, so that the exact comparison below
    // can cover the remaining fields.
    phasorDefaults.rateHz = input.a.rateHz;
    EXPECT_EQ (input.a, phasorDefaults);
    EXPECT_FLOAT_EQ (input.b.rateHz, 0.52f);

    // Three separate causes make the input dry: the host's flag, power at 0 and bypass at 1. Power
    // goes back to 1 before bypass is set, so each check has one cause only.
    EXPECT_TRUE (live.engineInput (true, false).dry);
    setPlain (processor, "power", 0.0f);
    EXPECT_TRUE (live.engineInput (false, false).dry);
    setPlain (processor, "power", 1.0f);
    setPlain (processor, "bypass", 1.0f);
    EXPECT_TRUE (live.engineInput (false, false).dry);
}

TEST (Programs, EveryValueAProgramSetsIsAParameterInItsRange)
{
    VornelProcessor processor;
    // An index just outside either end gives an empty list.
    EXPECT_TRUE (Programs::valuesOf (-1).empty());
    EXPECT_TRUE (Programs::valuesOf (VornelProcessor::numPrograms).empty());
    for (int index = 0; index < VornelProcessor::numPrograms; ++index)
    {
        for (const auto& value : Programs::valuesOf (index))
        {
            auto* p = processor.parameterState.getParameter (value.id);
            ASSERT_NE (p, nullptr) << Programs::nameOf (index) << ": " << value.id;
            // A program stores a value either as a normalised place, used as it stands, or in the
            // parameter's own units, which are converted here.
            const auto normalised = value.isNormalised ? value.value : p->convertTo0to1 (value.value);
            EXPECT_TRUE (normalised >= 0.0f && normalised <= 1.0f) << value.id;
            // The conversion to a normalised place clamps, so the range check above can't catch a
            // plain value that is too large. The way back does: on a range of 0 to 1, a value of
            // 1.2 would return as 1.
            if (! value.isNormalised)
            {
                EXPECT_FLOAT_EQ (p->convertFrom0to1 (normalised), value.value) << value.id << " clamped";
            }
            // Only a rate may be stored as a knob place; any other id has to use plain units.
            EXPECT_TRUE (! value.isNormalised || value.id.endsWith ("_rate")) << value.id;
        }
    }
}

TEST (SavedState, WhatIsWrittenReadsBackAndOnlyOurBlocksAreRead)
{
    VornelProcessor processor;
    const auto parameters = processor.getParameters();

    // The extras travel beside the parameters. With slot 1 active, the stored other slot must come
    // back as slot 0, which is checked further down.
    SavedState::Extras extras;
    extras.zoom = 1.25;
    extras.presetName = "Leads/Glass";
    extras.presetFile = orvalis::presets::userFolder().getChildFile ("Leads/Glass.vstpreset");
    extras.activeSlot = 1;
    extras.otherSlot = processor.currentSettings();
    // The slot's program is 3 and the main sound's is 7, so a mix-up between the two sets of
    // settings would show.
    extras.otherSlot->values[5] = 0.25f;
    extras.otherSlot->program = 3;

    const auto sound = SavedState::soundTree (processor.parameterState.copyState(), 7, true);
    const auto block = SavedState::write (sound, extras, parameters);
    const auto read = SavedState::read (block.getData(), (int) block.getSize(), "Orvalis", parameters);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->program, 7);
    EXPECT_TRUE (read->cleanColour);
    EXPECT_DOUBLE_EQ (read->extras.zoom, 1.25);
    EXPECT_EQ (read->extras.presetName, extras.presetName);
    EXPECT_EQ (read->extras.presetFile, extras.presetFile);
    EXPECT_EQ (read->extras.activeSlot, 1);
    const auto other = SavedState::otherSlotOf (*read, parameters);
    ASSERT_TRUE (other.has_value());
    EXPECT_EQ (other->slot, 0);
    EXPECT_EQ (other->program, 3);
    EXPECT_FLOAT_EQ (other->values[5], 0.25f);
    EXPECT_EQ (read->parameters.getNumChildren(), (int) Parameters::count);

    // Three blocks that must be refused: one written under another name, one cut to 8 bytes, and
    // bare XML text whose root has the right name.
    EXPECT_FALSE (SavedState::read (block.getData(), (int) block.getSize(), "Other", parameters).has_value());
    EXPECT_FALSE (SavedState::read (block.getData(), 8, "Orvalis", parameters).has_value());
    const char notOurs[] = "<?xml version=\"1.0\"?><Orvalis program=\"1\"/>";
    EXPECT_FALSE (SavedState::read (notOurs, (int) sizeof notOurs, "Orvalis", parameters).has_value());
}

// The settings handed to enterSlot are those of the slot being left. They are kept only when the
// active slot really changes.
TEST (HistoryAndSlots, EnteringTheOtherSlotKeepsTheOneLeftAndEnteringTheSameKeepsAll)
{
    HistoryAndSlots slots;
    SettingsHistory::Settings a, b;
    a.program = 1;
    b.program = 2;

    // Slot 0 is the active one from the start, so entering it stores nothing.
    slots.enterSlot (0, a);
    EXPECT_EQ (slots.activeSlot(), 0);
    EXPECT_FALSE (slots.otherSlot().has_value());

    slots.enterSlot (1, a);
    EXPECT_EQ (slots.activeSlot(), 1);
    ASSERT_TRUE (slots.otherSlot().has_value());
    EXPECT_EQ (slots.otherSlot()->program, 1);

    // Slot 1 is already active: the settings passed here have program 2, yet the other slot still
    // holds program 1.
    slots.enterSlot (1, b);
    EXPECT_EQ (slots.otherSlot()->program, 1);
}

TEST (SilenceSleep, AStateRestoredWhileAsleepIsHeardAsIfItHadNeverSlept)
{
    // Two processors, one whose engine never sleeps; the saved state of another program
    // arrives in the middle of a long silence, and the host's tempo jumps with it.
    VornelProcessor sleeping, awake;
    awake.engine.sleepsOnSilence = false;
    auto head = FakePlayHead::playing (96.0, 0.0);
    // Both get the same program, play head and format, so that sleeping is the only difference
    // between them.
    for (auto* p : { &sleeping, &awake })
    {
        p->setCurrentProgram (4);
        p->setPlayHead (&head);
        p->setPlayConfigDetails (2, 2, 48000.0, 512);
        p->prepareToPlay (48000.0, 512);
    }

    VornelProcessor source;
    source.setCurrentProgram (17);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    float largest = 0.0f;
    int slept = 0;
    const auto play = [&] (bool music, int blocks) {
        for (int b = 0; b < blocks; ++b)
        {
            // A new AudioBuffer doesn't clear its samples, so silence has to be written
            // explicitly.
            auto heard = music ? noise (2, 512, b) : juce::AudioBuffer<float> (2, 512);
            if (! music)
                heard.clear();
            // Copied before processing, since process works in place and both processors need the
            // same input.
            auto meant = heard;
            process (sleeping, heard);
            process (awake, meant);
            slept += sleeping.engine.isAsleep() ? 1 : 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    largest = std::max (largest, std::abs (heard.getSample (c, i) - meant.getSample (c, i)));
            // Moves on only after both have processed the block, so they read the same position.
            // At 96 bpm a block adds 512 / 48000 * 96 / 60, about 0.017 quarter notes.
            head.info->setPpqPosition (*head.info->getPpqPosition() + 512 / 48000.0 * *head.info->getBpm() / 60.0);
        }
    };
    play (true, 100);
    // 1000 blocks of 512 samples are about 10.7 seconds of silence at 48000 Hz.
    play (false, 1000);
    const int sleptBefore = slept;
    for (auto* p : { &sleeping, &awake })
        p->setStateInformation (state.getData(), (int) state.getSize());
    head.info->setBpm (171.0);
    head.info->setPpqPosition (333.0);
    play (false, 200);
    play (true, 100);

    // Without these two checks the comparison could pass with an engine that never slept, either
    // before the state arrived or after it.
    EXPECT_GT (sleptBefore, 500);
    EXPECT_GT (slept, sleptBefore);
    EXPECT_LE (largest, 1.0e-6f);
    // The play head is declared after the processors and so is destroyed before them; they must
    // not keep a pointer to it.
    for (auto* p : { &sleeping, &awake })
        p->setPlayHead (nullptr);
}

TEST (WorkingMemory, AnInstanceTouchesAtMost32KiBABlockWhateverTheBlockSize)
{
    // What the audio thread reads and writes a block: the engine with the heap it owns and the
    // processor's members a block goes through. Past a cache's share per instance, a session of
    // many instances goes out to memory for every block.
    constexpr std::size_t budget = 32 * 1024;
    // From the smallest block to a very large one the same budget holds. At 8192 samples a single
    // channel of floats takes 32768 bytes, the whole budget, so memory that grows with the full
    // block length can't fit.
    for (const int maxBlock : { 1, 32, 128, 512, 8192 })
    {
        auto engine = std::make_unique<PhaserEngine>();
        engine->prepare (48000.0, maxBlock, true);
        const auto bytes =
            sizeof (PhaserEngine) + engine->inputStage.heapBytes() + sizeof (LiveParameters) + sizeof (AudioPath);
        EXPECT_LE (bytes, budget) << "blocks of " << maxBlock << ": the engine " << sizeof (PhaserEngine)
                                  << ", its heap " << engine->inputStage.heapBytes();
    }
}

// The panel as a whole: placing, bindings, the timer's feed from the processor, the
// program box and the baked artwork.

#include "PanelTestHelpers.h"
#include "TestHelpers.h"

#include "editor/PluginEditor.h"

using namespace panel_testing;
using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;

namespace
{
struct EditorTest : ::testing::Test
{
    VornelProcessor processor;
    std::unique_ptr<VornelEditor> editor = std::make_unique<VornelEditor> (processor);

    /** The baked artwork at panel coordinates. */
    juce::Colour artworkAt (float x, float y) const
    {
        // The image holds two pixels per panel unit. The doubling comes before the cast, so half
        // units reach the odd pixels: 22.5 becomes pixel 45.
        return editor->background.getPixelAt ((int) (x * 2.0f), (int) (y * 2.0f));
    }

    // Counts different ARGB values, with the area given in panel units. It suits print on the
    // aluminium ground, which passes the brightness limit of lightPixels() by itself and would be
    // counted there along with the text.
    int distinctColours (juce::Rectangle<int> area) const
    {
        std::set<juce::uint32> colours;
        for (int y = area.getY() * 2; y < area.getBottom() * 2; ++y)
            for (int x = area.getX() * 2; x < area.getRight() * 2; ++x)
                colours.insert (editor->background.getPixelAt (x, y).getARGB());
        return (int) colours.size();
    }

    // Counts bright pixels in an area given in panel units. Brightness is the largest of the three
    // colour components, so the limit of 0.85 lets 217 of 255 pass and stops 216. Results are in
    // image pixels, four to a square panel unit.
    int lightPixels (juce::Rectangle<int> area) const
    {
        int count = 0;
        for (int y = area.getY() * 2; y < area.getBottom() * 2; ++y)
            for (int x = area.getX() * 2; x < area.getRight() * 2; ++x)
                if (editor->background.getPixelAt (x, y).getBrightness() > 0.85f)
                    ++count;
        return count;
    }

    // Rewrites the program attribute in the processor's own saved state and restores it, which
    // lets a test set an index outside the list. A failed ASSERT in here leaves this helper, not
    // the calling test.
    void restoreWithProgram (int program)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        ASSERT_NE (xml, nullptr);
        xml->setAttribute ("program", program);
        juce::MemoryBlock patched;
        juce::AudioProcessor::copyXmlToBinary (*xml, patched);
        processor.setStateInformation (patched.getData(), (int) patched.getSize());
        // The index must come back as given, not clamped to the list: the stepping test depends on
        // 99 staying 99.
        ASSERT_EQ (processor.getCurrentProgram(), program);
    }
};
} // namespace

//==============================================================================
TEST_F (EditorTest, PlacesEveryControlOnThePanel)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 784);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->panel.getBounds(), juce::Rectangle<int> (0, 0, 1100, 784));
    EXPECT_TRUE (editor->panel.getTransform().isIdentity());

    auto& e = *editor;
    const struct
    {
        juce::Component* control;
        juce::Rectangle<int> bounds;
    } placed[] = {
        { &e.rateKnobA.slider, { 98, 170, 104, 104 } },
        { e.syncSwitchA.get(), { 406, 189, 28, 66 } },
        { e.shapeSwitchA.get(), { 546, 189, 28, 66 } },
        { e.shapeSwitchB.get(), { 748, 189, 28, 66 } },
        { &e.rateKnobB.slider, { 908, 170, 104, 104 } },
        { &e.depthKnobA.slider, { 92, 342, 96, 96 } },
        { &e.feedbackKnobA.slider, { 92, 474, 96, 96 } },
        { e.sweepSwitchA.get(), { 362, 465, 28, 66 } },
        { &e.lampA, { 369, 307, 22, 22 } },
        { e.syncRevSwitch.get(), { 748, 352, 28, 56 } },
        { e.routingSelector.get(), { 555, 495, 74, 74 } },
        { e.sweepSelectorB.get(), { 725, 507, 74, 74 } },
        { &e.depthKnobB.slider, { 914, 342, 96, 96 } },
        { &e.feedbackKnobB.slider, { 914, 474, 96, 96 } },
        { &e.lampB, { 629, 307, 22, 22 } },
        { e.powerSwitch.get(), { 914, 8, 132, 100 } },
        { &e.inputKnob.slider, { 75, 651, 74, 74 } },
        { &e.levelMeter, { 171, 659, 290, 58 } },
        { &e.outputKnob.slider, { 483, 651, 74, 74 } },
        { &e.programBox, { 645, 670, 230, 36 } },
        { &e.prevButton, { 603, 670, 38, 36 } },
        { &e.nextButton, { 879, 670, 38, 36 } },
    };

    for (const auto& p : placed)
    {
        EXPECT_EQ (p.control->getBounds(), p.bounds) << p.bounds.toString();
        EXPECT_TRUE (p.control->isVisible()) << p.bounds.toString();
        // Grouped for the keyboard in sections that lie on the panel, so they keep its coordinates.
        ASSERT_TRUE (editor->panel.isParentOf (p.control)) << p.bounds.toString();
        EXPECT_EQ (editor->panel.getLocalArea (p.control, p.control->getLocalBounds()), p.bounds);
    }

    // Only the six phasor knobs carry numbered scales.
    ASSERT_EQ (e.knobs.size(), 6u);
    EXPECT_EQ (e.knobs.front(), &e.rateKnobA);
    EXPECT_EQ (e.knobs.back(), &e.feedbackKnobB);
    EXPECT_EQ (e.feedbackKnobA.label, "FEEDBACK");
}

// The controls are read straight after the parameters are written, with no timer call between, so
// the bindings have to deliver at once on this thread.
TEST_F (EditorTest, ControlsAreBoundToTheirParameters)
{
    setPlain (processor, "a_depth", 0.25f);
    setPlain (processor, "inVol", -6.0f);
    setPlain (processor, "aSweep", 1.0f);
    setPlain (processor, "routing", 3.0f);
    EXPECT_FLOAT_EQ ((float) editor->depthKnobA.slider.getValue(), 0.25f);
    EXPECT_FLOAT_EQ ((float) editor->inputKnob.slider.getValue(), -6.0f);
    EXPECT_EQ (editor->sweepSwitchA->value, 1.0f);
    // The selector's index is a position on the dial, not the parameter's value: routing 3 sits at
    // index 2.
    EXPECT_EQ (editor->routingSelector->currentIndex(), 2);

    // And back: the knob writes the parameter.
    editor->feedbackKnobB.slider.setValue (0.5, juce::sendNotificationSync);
    // The slider was set with a synchronous notification, so the parameter already holds the new
    // value here.
    EXPECT_FLOAT_EQ (plain (processor, "b_fb"), 0.5f);

    // Double-click: 0 dB on the trims, the parameter's default elsewhere.
    EXPECT_TRUE (editor->inputKnob.slider.isDoubleClickReturnEnabled());
    EXPECT_EQ (editor->inputKnob.slider.getDoubleClickReturnValue(), 0.0);
    EXPECT_EQ (editor->outputKnob.slider.getDoubleClickReturnValue(), 0.0);
    // A parameter's default is stored normalised from 0 to 1, so it is converted to the knob's own
    // unit before the two are compared.
    EXPECT_NEAR (editor->depthKnobA.slider.getDoubleClickReturnValue(),
                 parameter (processor, "a_depth").convertFrom0to1 (parameter (processor, "a_depth").getDefaultValue()),
                 1.0e-6);
    EXPECT_TRUE (editor->inputKnob.slider.getTextFromValue (-6.0).endsWith (" dB"));
}

// The same knob value is read as a rate or as a note division depending on the phasor's sync
// parameter, which the text function has to look up at the time of the call.
TEST_F (EditorTest, RateKnobsNameTheDivisionThatPlaysWhenSynced)
{
    auto& rate = editor->rateKnobA.slider;
    // Half a hertz is shown with two decimals, 2 Hz and above with one.
    EXPECT_EQ (rate.getTextFromValue (0.5), "0.50 Hz");
    EXPECT_EQ (rate.getTextFromValue (2.0), "2.0 Hz");
    EXPECT_EQ (rate.getTextFromValue (12.5), "12.5 Hz");

    setPlain (processor, "a_sync", 1.0f);
    EXPECT_EQ (rate.getTextFromValue (rate.getMinimum()), "4 Bars");
    // Divisions are spread over the knob's travel, not over its rate, so the test starts from a
    // proportion of the travel and turns it into the rate found there.
    EXPECT_EQ (rate.getTextFromValue (rate.proportionOfLengthToValue (4.0 / 6.0)), "1/4");
    EXPECT_EQ (rate.getTextFromValue (rate.getMaximum()), "1/16");

    // The engine's own pick for the same knob position.
    for (const auto proportion : { 0.0, 0.08, 0.09, 0.25, 0.5, 0.75, 0.92, 1.0 })
    {
        // Counted in sixths of the travel, 0.08 is 0.48 and 0.09 is 0.54, on either side of a
        // halfway point, and 0.25 and 0.75 fall on one exactly (1.5 and 4.5). These are the places
        // where the text and the engine would first disagree if they rounded differently.
        const auto value = rate.proportionOfLengthToValue (proportion);
        rate.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (rate.getTextFromValue (value), VornelProcessor::divisionNames()[processor.divisionIndex ('a')])
            << "at " << proportion;
    }

    // Phasor B's sync has no switch; a program or the host still turns it on.
    EXPECT_TRUE (editor->rateKnobB.slider.getTextFromValue (1.0).endsWith (" Hz"));
    setPlain (processor, "b_sync", 1.0f);
    // Asks only for some division name; which one belongs to which position is covered for phasor
    // A above.
    EXPECT_TRUE (VornelProcessor::divisionNames().contains (editor->rateKnobB.slider.getTextFromValue (1.0)));
}

//==============================================================================
TEST_F (EditorTest, ProgramBoxListsThePrograms)
{
    auto& box = editor->programBox;
    // Item ids are the program index plus one, because a JUCE combo box keeps id 0 for "nothing
    // selected". Index 29 therefore has id 30, and picking id 8 below selects program 7.
    ASSERT_EQ (box.getNumItems(), 30);
    EXPECT_EQ (box.getItemText (0), "01 TWIN ORBIT");
    EXPECT_EQ (box.getItemId (0), 1);
    EXPECT_EQ (box.getItemText (29), "30 " + processor.getProgramName (29).toUpperCase());
    EXPECT_EQ (box.getItemId (29), 30);
    EXPECT_EQ (box.getSelectedId(), 1);

    box.setSelectedId (8, juce::sendNotificationSync); // as a user's pick from the menu
    EXPECT_EQ (processor.getCurrentProgram(), 7);
}

TEST_F (EditorTest, OpeningShowsTheCurrentProgramWithoutLoadingItAgain)
{
    editor.reset();
    processor.setCurrentProgram (4);
    setPlain (processor, "a_depth", 0.11f);

    editor = std::make_unique<VornelEditor> (processor);
    EXPECT_EQ (editor->programBox.getSelectedId(), 5);
    EXPECT_TRUE (editor->programBox.getText().startsWith ("05 "));
    EXPECT_FLOAT_EQ (plain (processor, "a_depth"), 0.11f);
}

TEST_F (EditorTest, StepButtonsWrapThroughThePrograms)
{
    // Clicks are given as positions, so they also test that nothing lies over the buttons.
    MouseDriver mouse (*editor);
    ASSERT_TRUE (mouse.hasWindow());
    const juce::Point<int> previous { 622, 688 }, next { 898, 688 };

    // Stepping back from program 0 wraps to the last one, index 29.
    mouse.click (previous);
    EXPECT_EQ (processor.getCurrentProgram(), 29);
    EXPECT_EQ (editor->programBox.getSelectedId(), 30);

    mouse.click (next);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    mouse.click (next);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_EQ (editor->programBox.getSelectedId(), 2);

    // A restored index outside the list: the box shows nothing, the buttons land inside.
    restoreWithProgram (99);
    // The restore alone is not expected to move the box; the timer call does that. Index 99 would
    // need id 100, which the list lacks, so the selection becomes 0.
    editor->timerCallback();
    EXPECT_EQ (editor->programBox.getSelectedId(), 0);
    mouse.click (next);
    // Stepping wraps by the list's length of 30: 99 + 1 = 100, and 100 mod 30 = 10.
    EXPECT_EQ (processor.getCurrentProgram(), 10);

    // Restored again because the last click moved to program 10. The timer is not called this
    // time, so the box has not caught up: the result of 98 mod 30 = 8 shows that the button steps
    // from the processor's index.
    restoreWithProgram (99);
    mouse.click (previous);
    EXPECT_EQ (processor.getCurrentProgram(), 8);
}

//==============================================================================
TEST_F (EditorTest, TimerLightsTheLampsOnlyWhilePoweredAndNotBypassed)
{
    // The lamp level is the processor's value times 0.85 plus 0.15, so 0 gives 0.15, 0.5 gives
    // 0.575 and 1 gives 1.
    processor.ledA = 0.0f;
    processor.ledB = 1.0f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->lampA.level, 0.15f) << "a phasor at rest still shows it is on";
    EXPECT_FLOAT_EQ (editor->lampB.level, 1.0f);

    processor.ledA = 0.5f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->lampA.level, 0.5f * 0.85f + 0.15f);

    // Changes of 0.01 or less are not shown.
    processor.ledA = 0.5f + 0.01f / 0.85f * 0.9f;
    // The raw value rose by about 0.0106, but after the factor of 0.85 the lamp would move by
    // 0.009, just under the limit. The limit thus applies to the lamp's level, not to the raw
    // value.
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->lampA.level, 0.5f * 0.85f + 0.15f);
    // This gives 0.592, which is 0.017 away from the 0.575 still shown, so the lamp is updated.
    processor.ledA = 0.52f;
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->lampA.level, 0.52f * 0.85f + 0.15f);
    EXPECT_FLOAT_EQ (processor.ledA.load(), 0.52f) << "read, not reset";

    for (const auto& [id, value] : { std::pair { "power", 0.0f }, std::pair { "bypass", 1.0f } })
    {
        // Both parameters go back to the lit state first, so that the bypass round does not pass
        // because power is still off from the round before.
        setPlain (processor, "power", 1.0f);
        setPlain (processor, "bypass", 0.0f);
        editor->timerCallback();
        // Proves the lamp was lit; without this, the zeros below could be left over from earlier.
        ASSERT_GT (editor->lampB.level, 0.0f);

        setPlain (processor, id, value);
        editor->timerCallback();
        // Off means exactly 0, without the resting 0.15. The processor's values are still 0.52 and
        // 1, so the darkness comes from the parameter alone.
        EXPECT_EQ (editor->lampA.level, 0.0f) << id;
        EXPECT_EQ (editor->lampB.level, 0.0f) << id;
    }
}

TEST_F (EditorTest, TimerTakesEachPeakOnceAndShowsTheLouderOutput)
{
    processor.inputPeak = 0.5f;
    processor.outputPeakL = 0.1f;
    processor.outputPeakR = 1.0f;
    editor->timerCallback();

    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.outputPeakL.load(), 0.0f);
    EXPECT_EQ (processor.outputPeakR.load(), 0.0f);
    EXPECT_NEAR (editor->levelMeter.inChannel.level, -6.02f, 0.01f);
    EXPECT_NEAR (editor->levelMeter.outChannel.level, 0.0f, 1.0e-4f);

    // No new block: silence, and the bars fall.
    editor->timerCallback();
    EXPECT_NEAR (editor->levelMeter.outChannel.level, -1.6f, 1.0e-4f);
    EXPECT_NEAR (editor->levelMeter.outChannel.peak, 0.0f, 1.0e-4f);

    // Through the real audio path: a half-scale tone shows about -6 dB on the input row.
    auto running = testing_support::preparedProcessor();
    auto panel = std::make_unique<VornelEditor> (*running);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < 20; ++b)
    {
        for (int i = 0; i < 512; ++i)
            for (int channel = 0; channel < 2; ++channel)
                block.setSample (channel, i, 0.5f * std::sin ((float) (b * 512 + i) * 0.05f));
        running->processBlock (block, midi);
    }
    panel->timerCallback();
    EXPECT_NEAR (panel->levelMeter.inChannel.level, -6.02f, 0.1f);
    EXPECT_GT (panel->levelMeter.outChannel.level, -20.0f);
}

/** Collects what a component and everything in it ask to have repainted, in its coordinates:
    the framework hands every repaint below a component with a cached image to that image.
*/
struct RepaintRecorder final : juce::CachedComponentImage
{
    juce::RectangleList<int> asked;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate ({ 0, 0, 1 << 20, 1 << 20 }); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        asked.add (area);
        return true;
    }
    void releaseResources() override {}
};

TEST_F (EditorTest, ATickRepaintsOnlyTheLampsAndMeterThatChanged)
{
    editor->setVisible (true); // a hidden component's repaints go nowhere
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder); // owned by the editor from here
    const auto inEditor = [this] (juce::Component& c) { return editor->getLocalArea (&c, c.getLocalBounds()); };
    const auto tick = [&] {
        recorder->asked.clear();
        editor->timerCallback();
        return recorder->asked;
    };

    // Nothing playing and nothing changed: the meter rests on its floor, the lamps keep their glow.
    processor.ledA = 0.3f;
    processor.ledB = 0.6f;
    tick();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (tick().isEmpty()) << "tick " << i;

    // One lamp moves: only its patch is repainted.
    processor.ledB = 0.9f;
    const auto lampMoved = tick();
    EXPECT_EQ (lampMoved.getBounds(), inEditor (editor->lampB));

    // A peak lights the meter; as the bar and then the held peak fall through the segments, each
    // step repaints the meter alone, and once both rest on the floor nothing is repainted.
    processor.inputPeak = 1.0f;
    int repainted = 0, quietSinceLast = 0;
    for (int t = 0; t < 120; ++t)
    {
        const auto asked = tick();
        quietSinceLast = asked.isEmpty() ? quietSinceLast + 1 : 0;
        if (! asked.isEmpty())
        {
            ++repainted;
            EXPECT_TRUE (inEditor (editor->levelMeter).contains (asked.getBounds())) << "tick " << t;
        }
    }
    EXPECT_EQ (editor->levelMeter.inChannel.peak, LevelMeter::floorDb);
    EXPECT_GT (repainted, 15) << "the fall shows";
    EXPECT_GT (quietSinceLast, 20) << "and ends";
}

TEST_F (EditorTest, APickInTheReadoutOutlivesATickBeforeItsChangeArrives)
{
    // The box tells of a pick later, on the message loop; a timer tick in between must not put
    // the sound's entry back over it.
    editor->programBox.setSelectedId (8);
    editor->timerCallback();
    EXPECT_EQ (editor->programBox.getSelectedId(), 8);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (processor.getCurrentProgram(), 7);

    // Once the panel has shown an entry, the host's change is shown again on the next tick.
    processor.setCurrentProgram (3);
    editor->timerCallback();
    EXPECT_EQ (editor->programBox.getSelectedId(), 4);
}

TEST_F (EditorTest, ProgramBoxFollowsTheHostWithoutReloading)
{
    processor.setCurrentProgram (12);
    setPlain (processor, "a_depth", 0.07f); // an edit after the program was chosen
    // The box still shows the first program, because a program change from the host reaches it
    // through the timer.
    EXPECT_EQ (editor->programBox.getSelectedId(), 1);

    editor->timerCallback();
    EXPECT_EQ (editor->programBox.getSelectedId(), 13);
    EXPECT_FLOAT_EQ (plain (processor, "a_depth"), 0.07f) << "the program was not applied again";
}

TEST_F (EditorTest, ClicksReachTheControlsThroughTheIndicators)
{
    MouseDriver mouse (*editor);
    ASSERT_TRUE (mouse.hasWindow());

    // The centre of the power switch, 914 + 66 and 8 + 50.
    mouse.click ({ 980, 58 });
    EXPECT_EQ (plain (processor, "power"), 0.0f);
    // The lower half of the sync switch, which spans 189 to 255 with its middle at 222. That is
    // the end with SYNC printed under it.
    mouse.click ({ 420, 240 });
    EXPECT_EQ (plain (processor, "a_sync"), 1.0f);
    mouse.click ({ 620, 532 }); // right side of the routing selector
    EXPECT_EQ (plain (processor, "routing"), 3.0f);

    // Dragging a knob up turns it; 240 pixels cover the full range.
    const auto before = plain (processor, "b_depth");
    // Starts at the centre of phasor B's depth knob. The drag covers 60 of the 240 pixels, a
    // quarter of the travel, and the check asks for a rise of more than 0.1.
    mouse.press ({ 962, 390 });
    mouse.drag ({ 962, 380 });
    mouse.drag ({ 962, 330 });
    mouse.release ({ 962, 330 });
    EXPECT_GT (plain (processor, "b_depth"), before + 0.1f);
}

//==============================================================================
TEST_F (EditorTest, ArtworkIsBakedOnceAtTwiceTheSizeAndTheSameEveryTime)
{
    const auto first = editor->background;
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 2200);
    EXPECT_EQ (first.getHeight(), 1568);

    editor->bakeBackground();
    EXPECT_NE (first.getPixelData(), editor->background.getPixelData()) << "a new image";
    EXPECT_TRUE (sameImages (first, editor->background));

    // Another editor bakes the same pixels: the texture does not depend on history.
    VornelProcessor other;
    auto second = std::make_unique<VornelEditor> (other);
    EXPECT_TRUE (sameImages (first, second->background));
}

TEST_F (EditorTest, APanelOpenedAgainShowsTheLastBakeAndAnotherScaleBakesItsOwn)
{
    // A host makes a new panel each time the user opens it: the artwork is baked once.
    VornelProcessor other;
    auto reopened = std::make_unique<VornelEditor> (other);
    EXPECT_EQ (reopened->background.getPixelData(), editor->background.getPixelData());
    EXPECT_EQ (reopened->bakeScale, editor->bakeScale);

    reopened->showArtwork (1.0f);
    EXPECT_EQ (reopened->background.getWidth(), 1100);
    EXPECT_NE (reopened->background.getPixelData(), editor->background.getPixelData());

    // The next panel takes the bake its screen needs, not the last one made.
    auto third = std::make_unique<VornelEditor> (other);
    EXPECT_EQ (third->background.getWidth(), 2200);
    EXPECT_TRUE (sameImages (third->background, editor->background));
}

TEST_F (EditorTest, ArtworkShowsThePrintedPanel)
{
    // The blue control area, away from any print.
    const auto blue = artworkAt (300.0f, 460.0f);
    EXPECT_GT (blue.getBlue(), blue.getRed() + 80);
    EXPECT_EQ (blue.getAlpha(), 255);

    // The aluminium ground, and a screw's dark slot at its centre.
    EXPECT_GT (artworkAt (200.0f, 110.0f).getBrightness(), 0.85f);
    // Tests the dark slot; the next point, 4.5 units further out both ways, has to be lighter.
    EXPECT_LT (artworkAt (18.0f, 18.0f).getBrightness(), 0.25f);
    EXPECT_GT (artworkAt (22.5f, 22.5f).getBrightness(), 0.3f);

    // Printed text where the panel has it, and none where it has none.
    EXPECT_GT (distinctColours ({ 60, 20, 400, 76 }), 20) << "title";
    // Print is looked for where it belongs beside its control. The sync switch is centred on x 420
    // and spans y 189 to 255, so the two areas are centred on 420 and end or start 9 units from
    // it.
    EXPECT_GT (lightPixels ({ 390, 166, 60, 14 }), 20) << "MAN above the sync switch";
    EXPECT_GT (lightPixels ({ 390, 264, 60, 14 }), 20) << "SYNC below it";
    EXPECT_GT (lightPixels ({ 579, 215, 90, 14 }), 20) << "SHAPE beside the shape switch";
    EXPECT_GT (lightPixels ({ 517, 194, 19, 13 }), 10) << "the sine glyph";
    EXPECT_GT (lightPixels ({ 690, 634, 140, 14 }), 20) << "PROGRAM";
    // The control for the counts above: plain ground gives zero, so the light pixels found
    // elsewhere are print.
    EXPECT_EQ (lightPixels ({ 240, 440, 60, 60 }), 0) << "plain blue";

    // Trims: a tick scale, no numbers; the caption on the legend line above.
    EXPECT_GT (lightPixels ({ 77, 634, 70, 14 }), 20) << "INPUT";
    EXPECT_GT (lightPixels ({ 110, 653, 4, 6 }), 2) << "the centre tick above the input knob";

    // The whole panel is opaque: the editor paints the image and nothing else.
    const auto shown = snapshot (*editor);
    EXPECT_EQ (shown.getPixelAt (1, 400).getAlpha(), 255);
    // The snapshot has one pixel per panel unit, so its point (300, 460) is compared with image
    // pixel (600, 920).
    EXPECT_EQ (shown.getPixelAt (300, 460), editor->background.getPixelAt (600, 920).withAlpha ((juce::uint8) 255));
}

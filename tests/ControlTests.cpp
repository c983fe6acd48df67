// The panel's switches and keys, seen as pictures and driven by real mouse events.

#include "PanelTestHelpers.h"
#include "TestHelpers.h"

#include "editor/DeckLookAndFeel.h"
#include "editor/PanelSwitches.h"

using namespace panel_testing;
using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;

namespace
{
// Writes each callback down as a word, so that a test can compare the order and the number of
// calls as one string.
struct ParameterGestures : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { events.add ("set"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    juce::StringArray events;
};
} // namespace

//==============================================================================
TEST (SlideSwitch, ThumbStandsAtEachStop)
{
    // The processor comes first in these tests because the controls refer to its parameters:
    // locals are destroyed in reverse, so the controls go before it.
    VornelProcessor processor;
    juce::Component parent;
    SlideSwitch sync (parameter (processor, "a_sync"), 2, Deck::capBlue);
    parent.addAndMakeVisible (sync);
    sync.setBounds (406, 189, 28, 66);

    // t = 0.62 * 28; the stops sit 2 + 0.55 t and 62 - 0.55 t below the top.
    const auto t = 0.62f * 28.0f;
    // thumbCentre answers in the parent's coordinates: x is 406 + 14. With t = 17.36, 0.55 t is
    // 9.548, so the centres stand at y = 200.548 and 243.452.
    EXPECT_FLOAT_EQ (sync.thumbCentre (0).x, 420.0f);
    EXPECT_NEAR (sync.thumbCentre (0).y, 189.0f + 2.0f + 0.55f * t, 1.0e-4f);
    EXPECT_NEAR (sync.thumbCentre (1).y, 189.0f + 64.0f - 0.55f * t, 1.0e-4f);

    // The same two centres in the switch's own coordinates, as the snapshot starts at its top left
    // corner.
    const juce::Point<float> top { 14.0f, 2.0f + 0.55f * t };
    const juce::Point<float> bottom { 14.0f, 64.0f - 0.55f * t };

    // Sampling both places at each stop shows that the thumb moved, and was not just drawn at the
    // new stop as well.
    for (const auto stop : { 0, 1 })
    {
        setPlain (processor, "a_sync", (float) stop);
        const auto image = snapshot (sync);
        const auto thumb = pixel (image, stop == 0 ? top : bottom);
        const auto slot = pixel (image, stop == 0 ? bottom : top);

        EXPECT_GT (brightness (thumb), 0.35f) << "stop " << stop;
        EXPECT_GT (thumb.getBlue(), thumb.getRed()) << "a blue cap at stop " << stop;
        EXPECT_LT (brightness (slot), 0.1f) << "empty slot opposite stop " << stop;
    }
}

// A switch with two stops ignores where it is pressed: the same point switches it on and then off
// again.
TEST (SlideSwitch, AnyPressTogglesAndDraggingDoesNothing)
{
    VornelProcessor processor;
    juce::Component panel;
    SlideSwitch shape (parameter (processor, "a_shape"), 2, Deck::capGrey);
    panel.addAndMakeVisible (shape);
    shape.setBounds (546, 189, 28, 66);
    MouseDriver mouse (panel);
    ASSERT_TRUE (mouse.hasWindow());

    // The clicks below only toggle, so the expected values hold only from a known start.
    ASSERT_EQ (plain (processor, "a_shape"), 0.0f);
    mouse.click ({ 560, 200 }); // on the thumb
    EXPECT_EQ (plain (processor, "a_shape"), 1.0f);
    EXPECT_EQ (shape.value, 1.0f);
    mouse.click ({ 560, 200 }); // on the empty half of the slot
    EXPECT_EQ (plain (processor, "a_shape"), 0.0f);

    // The drag ends near the upper stop, whose value is 0. A switch that followed the pointer
    // would finish there, not at the 1 the press set.
    mouse.press ({ 560, 200 });
    mouse.drag ({ 560, 250 });
    mouse.drag ({ 560, 195 });
    mouse.release ({ 560, 195 });
    EXPECT_EQ (plain (processor, "a_shape"), 1.0f) << "one toggle for the press, none for the drag";
}

// With more than two stops the switch no longer toggles: the press picks a stop by its position,
// and the drag goes on choosing.
TEST (SlideSwitch, ManyStopsJumpToTheNearest)
{
    VornelProcessor processor;
    juce::Component panel;
    SlideSwitch routing (parameter (processor, "routing"), 4, Deck::capRed);
    panel.addAndMakeVisible (routing);
    routing.setBounds (100, 100, 28, 120);
    MouseDriver mouse (panel);

    mouse.press ({ 114, juce::roundToInt (routing.thumbCentre (2).y) });
    EXPECT_EQ (plain (processor, "routing"), 2.0f);
    // Two pixels off the centre still count as stop 3.
    mouse.drag ({ 114, juce::roundToInt (routing.thumbCentre (3).y) + 2 });
    EXPECT_EQ (plain (processor, "routing"), 3.0f);
    // y = 90 lies above the switch, whose top is at 100, so the value is held at the first stop.
    mouse.drag ({ 114, 90 });
    mouse.release ({ 114, 90 });
    EXPECT_EQ (plain (processor, "routing"), 0.0f);
}

// Hosts rely on begin and end to know when a user holds a parameter, so a change outside the pair,
// or a pair left open, could spoil recorded automation.
TEST (ParamControl, EachChangeIsOneCompleteGesture)
{
    VornelProcessor processor;
    juce::Component panel;
    PowerRocker power (parameter (processor, "power"));
    panel.addAndMakeVisible (power);
    power.setBounds (914, 8, 132, 100);
    MouseDriver mouse (panel);

    ParameterGestures gestures;
    parameter (processor, "power").addListener (&gestures);
    mouse.click ({ 980, 58 });
    // Removed before the second click, so the recorded words belong to the first alone, and before
    // `gestures` goes out of scope, as the parameter would keep a pointer to it.
    parameter (processor, "power").removeListener (&gestures);

    EXPECT_EQ (gestures.events.joinIntoString (" "), "begin set end");
    EXPECT_EQ (plain (processor, "power"), 0.0f);
    // This is (16, 12) within the rocker's bounds.
    mouse.click ({ 930, 20 }); // in the margin, still the rocker's
    EXPECT_EQ (plain (processor, "power"), 1.0f);
}

// A control holds its own copy of the value to draw, so each route by which a parameter can change
// has to reach that copy.
TEST (ParamControl, FollowsChangesMadeElsewhere)
{
    VornelProcessor processor;
    SlideSwitch syncRev (parameter (processor, "syncRev"), 2, Deck::capRed);
    Selector sweep (parameter (processor, "bSweep"), { 0.0f, 1.0f, 2.0f });
    PowerRocker power (parameter (processor, "power"));

    // The host, on the message thread: at once.
    setPlain (processor, "bSweep", 2.0f);
    // No message loop has run since the change, so the update must have come within the call
    // itself.
    EXPECT_EQ (sweep.value, 2.0f);
    EXPECT_EQ (sweep.currentIndex(), 2);

    // A program: every value through the parameters.
    processor.setCurrentProgram (1);
    // Compared with the parameters, not with fixed numbers, so that the program's contents may
    // change without breaking this test.
    EXPECT_EQ (syncRev.value, plain (processor, "syncRev"));
    EXPECT_EQ (sweep.value, plain (processor, "bSweep"));

    // Automation from the audio thread arrives through the message loop.
    std::thread automation ([&] { setPlain (processor, "power", 0.0f); });
    // Once joined, the parameter is set and only the delivery to the control is outstanding. The
    // loop allows it about half a second, stops early when it arrives, and otherwise leaves the
    // expectation to fail instead of hanging.
    automation.join();
    for (int i = 0; i < 50 && ! isSameNumber (power.value, 0.0f); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (power.value, 0.0f);
}

//==============================================================================
struct SelectorTest : ::testing::Test
{
    SelectorTest()
    {
        panel.addAndMakeVisible (routing);
        routing.setBounds (555, 495, 74, 74);
        setPlain (processor, "routing", 0.0f); // Series, the top position
    }

    // Turns a point within the selector into the panel's coordinates, which the mouse driver
    // takes: at (37, 37) is (592, 532), the selector's centre.
    juce::Point<int> at (int x, int y) const { return routing.getPosition() + juce::Point<int> { x, y }; }
    float routingValue() { return plain (processor, "routing"); }

    // Members are built in this order: the selector needs the processor's parameter, and the mouse
    // driver needs the panel.
    VornelProcessor processor;
    juce::Component panel;
    // The list gives the values in the order of the positions, so an index is not a value: index 0
    // is 2, index 1 is 0 and index 2 is 3. Value 1 has no position of its own.
    Selector routing { parameter (processor, "routing"), { 2.0f, 0.0f, 3.0f } };
    MouseDriver mouse { panel };
};

TEST_F (SelectorTest, SidesStepAndTheCentreWaitsForADrag)
{
    // The rows depend on their order, since each press starts where the last one left the
    // selector. From index 1 the presses lead to 2, 2, 1, 1, 1, 0 and 0.
    const struct
    {
        int x;
        float expected;
    } presses[] = {
        { 52, 3.0f },                            // right edge of the centre zone is 51
        { 74, 3.0f },                            // clamped at the last position
        { 22, 0.0f },                            // left of 23 steps back
        { 23, 0.0f },                            // |23 - 37| = 14: the centre
        { 51, 0.0f }, { 0, 2.0f }, { 10, 2.0f }, // clamped at the first
    };

    for (const auto& p : presses)
    {
        mouse.click (at (p.x, 37));
        EXPECT_EQ (routingValue(), p.expected) << "press at x = " << p.x;
    }
}

TEST_F (SelectorTest, DragsCountThirtyPixelsPerStepFromTheIndexAtThePress)
{
    // Movement to the right and upwards adds up, and each full 30 pixels is one step. (30, 30)
    // gives 30 - 30 = 0, while (-60, 60) gives -120, four steps back, held at index 0.
    const struct
    {
        juce::Point<int> move;
        float expected;
    } drags[] = {
        { { 30, 0 }, 3.0f },   // right: clockwise
        { { 0, -30 }, 3.0f },  // up: clockwise
        { { -30, 0 }, 2.0f },  // left: anticlockwise
        { { 0, 29 }, 0.0f },   // not yet a step
        { { 30, 30 }, 0.0f },  // right and down cancel
        { { -60, 60 }, 2.0f }, // clamped
    };

    for (const auto& d : drags)
    {
        // Unlike the presses above, every drag starts afresh from index 1, so the rows are
        // independent.
        setPlain (processor, "routing", 0.0f);
        mouse.press (at (37, 37));
        // A stop halfway checks that the distance is taken from the press: counting each movement
        // from the press and adding them up would go too far.
        mouse.drag (at (37, 37) + d.move / 2);
        mouse.drag (at (37, 37) + d.move);
        mouse.release (at (37, 37) + d.move);
        EXPECT_EQ (routingValue(), d.expected) << "drag by " << d.move.toString();
    }

    // Diagonally up and right by 30 each way: two positions, from the first.
    setPlain (processor, "routing", 2.0f);
    // 30 right plus 30 up is 60 pixels, so two steps take index 0 to index 2, whose value is 3.
    mouse.press (at (37, 37));
    mouse.drag (at (67, 7));
    mouse.release (at (67, 7));
    EXPECT_EQ (routingValue(), 3.0f);
}

// The press at x = 60 is 23 from the centre, outside the zone of 14, and steps at once from index
// 1 to 2. The first drag then replaces that step with its own count from index 1, so the two never
// add up.
TEST_F (SelectorTest, ADragAfterASteppingPressMeasuresFromBeforeTheStep)
{
    mouse.press (at (60, 37));
    EXPECT_EQ (routingValue(), 3.0f);
    mouse.drag (at (70, 37));
    EXPECT_EQ (routingValue(), 0.0f) << "10 pixels net is no step from the index at the press";
    mouse.release (at (70, 37));
}

TEST_F (SelectorTest, ParallelShowsAsTheFirstPosition)
{
    // Value 1 is missing from the selector's list, and currentIndex falls back to 0 without
    // changing the parameter.
    setPlain (processor, "routing", 1.0f);
    EXPECT_EQ (routing.currentIndex(), 0);

    // The pointer stands at -0.85 rad: bright on the pointer, the aluminium skirt elsewhere.
    const auto image = snapshot (routing);
    const juce::Point<float> centre { 37.0f, 37.0f };
    // r is 22.2, so the samples lie 28.86 pixels from the centre. Only the pointer reaches that
    // far: the other two positions must be fully transparent there.
    const auto r = 0.3f * 74.0f;
    const auto tipArea = [&] (float angle) { return pixel (image, centre + dir (angle) * (1.3f * r)); };
    EXPECT_GT (tipArea (-0.85f).getAlpha(), 200);
    EXPECT_EQ (tipArea (0.0f).getAlpha(), 0);
    EXPECT_EQ (tipArea (0.85f).getAlpha(), 0);

    // The step counts from the position shown, index 0, and so lands on index 1, whose value is 0.
    mouse.click (at (60, 37));
    EXPECT_EQ (routingValue(), 0.0f) << "one step right of the first position is Series";
}

//==============================================================================
TEST (PowerRocker, LitSideFollowsPower)
{
    VornelProcessor processor;
    PowerRocker power (parameter (processor, "power"));
    power.setBounds (0, 0, 132, 100);

    // Set explicitly, so that the picture does not depend on the parameter's default.
    setPlain (processor, "power", 1.0f);
    auto image = snapshot (power);
    const auto onPressed = image.getPixelAt (45, 50); // the left 40 % is pressed in
    const auto onRaised = image.getPixelAt (85, 50);
    EXPECT_GT (onRaised.getRed(), 200);
    // The margin over green shows a red light; a white one would pass the brightness checks as
    // well.
    EXPECT_GT (onRaised.getRed(), onRaised.getGreen() + 60);
    EXPECT_LT (brightness (onPressed), brightness (onRaised));
    EXPECT_GT (image.getPixelAt (10, 50).getAlpha(), 0) << "the glow reaches past the bezel";

    setPlain (processor, "power", 0.0f);
    // A new snapshot is needed, as the earlier image keeps the lit state. The pixels taken from it
    // are still used for comparison below.
    image = snapshot (power);
    const auto offRaised = image.getPixelAt (45, 50);
    const auto offPressed = image.getPixelAt (90, 50); // the right 40 %
    EXPECT_LT (offRaised.getRed(), 150);
    EXPECT_LT (brightness (offPressed), brightness (offRaised));
    // The raised side has changed over, so this compares the right half when lit with the left
    // half when dark.
    EXPECT_LT (offRaised.getRed(), onRaised.getRed() - 60);
    EXPECT_EQ (image.getPixelAt (10, 50).getAlpha(), 0) << "no glow when off";
}

//==============================================================================
TEST (StepButton, ClicksOnlyOnAReleaseInside)
{
    juce::Component panel;
    StepButton next (true);
    panel.addAndMakeVisible (next);
    next.setBounds (879, 670, 38, 36);
    MouseDriver mouse (panel);

    // onClick is still empty here, and calling an empty std::function would throw, so the button
    // has to check it first.
    mouse.click ({ 898, 688 }); // no handler yet: nothing happens

    int clicks = 0;
    next.onClick = [&] { ++clicks; };
    mouse.press ({ 898, 688 });
    EXPECT_TRUE (next.isPressed());
    mouse.release ({ 898, 688 });
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (next.isPressed());

    mouse.press ({ 898, 688 });
    // The button ends at x = 917, so 960 is well outside. Cancelling must also clear the pressed
    // look, or the button would stay drawn as held.
    mouse.drag ({ 960, 688 });
    mouse.release ({ 960, 688 });
    EXPECT_EQ (clicks, 1) << "released outside: cancelled";
    EXPECT_FALSE (next.isPressed());
}

TEST (StepButton, ArrowPointsItsWay)
{
    StepButton forward (true), back (false);
    forward.setBounds (0, 0, 38, 36);
    back.setBounds (0, 0, 38, 36);

    // s = 0.26 * 26: the forward arrow's base stands at x = 13.6 and its tip at (25.8, 18);
    // the back arrow is its mirror image. Each is tall at its base and narrow at its tip.
    const auto forwardImage = snapshot (forward);
    const auto backImage = snapshot (back);
    // x = 15 and x = 23 lie 4 pixels either side of the middle, 19, and y = 13 is 5 above the
    // axis. A straight-edged arrow keeps about 0.89 of its base height at 15 but only 0.23 at 23,
    // so this height is inside it near the base and outside near the tip.
    EXPECT_GT (brightness (forwardImage.getPixelAt (15, 13)), 0.7f);
    EXPECT_LT (brightness (forwardImage.getPixelAt (23, 13)), 0.3f);
    EXPECT_GT (brightness (backImage.getPixelAt (23, 13)), 0.7f);
    EXPECT_LT (brightness (backImage.getPixelAt (15, 13)), 0.3f);
}

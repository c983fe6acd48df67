// The panel's building blocks: typeface, look-and-feel, switches and indicators, seen as
// pictures and driven by real mouse events.

#include "PanelTestHelpers.h"
#include "TestHelpers.h"

#include "editor/DeckLookAndFeel.h"
#include "editor/Indicators.h"
#include "editor/PanelSwitches.h"

using namespace panel_testing;
using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

float brightness (juce::Colour c) { return c.getBrightness(); }

float widthOf (const juce::Font& font, const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::GlyphArrangement::getStringWidth (font, text);
#else
    return font.getStringWidthFloat (text);
#endif
}

//==============================================================================
/** The middle of segment `bit` of cell `cell`, leaned as the readout leans it. */
juce::Point<float> segmentMiddle (const ReadoutLayout& layout, int cell, int bit)
{
    return layout.segments (cell)[(size_t) bit].getPointAlongLineProportionally (0.5f).transformedBy (layout.slant);
}

/** A program box drawn by the panel's look-and-feel, showing `text`. */
struct Readout
{
    explicit Readout (const juce::String& text, int width = 600, int height = 120)
    {
        box.setLookAndFeel (&lookAndFeel);
        box.setBounds (0, 0, width, height);
        if (text.isNotEmpty())
        {
            box.addItem (text, 1);
            box.setSelectedId (1, juce::dontSendNotification);
        }
    }

    ~Readout() { box.setLookAndFeel (nullptr); }

    /** The mask the picture shows in cell `cell`, read segment by segment. */
    int shownMask (int cell, int numCells)
    {
        const auto image = snapshot (box);
        const ReadoutLayout layout (box.getWidth(), box.getHeight(), numCells);
        int mask = 0;

        for (int bit = 0; bit < 14; ++bit)
        {
            const auto c = pixel (image, segmentMiddle (layout, cell, bit));
            if (c.getRed() > 200)
                mask |= 1 << bit;
            else
                EXPECT_LT (c.getRed(), 110) << "segment " << bit << " of cell " << cell << " is neither lit nor dark";
        }

        return mask;
    }

    DeckLookAndFeel lookAndFeel;
    juce::ComboBox box;
};

struct ParameterGestures : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override { events.add ("set"); }
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
    juce::StringArray events;
};
} // namespace

//==============================================================================
TEST (DeckFonts, EmbeddedFacesAreTheSyncopateFamily)
{
    const auto& fonts = DeckFonts::get();
    ASSERT_NE (fonts.regular, nullptr);
    ASSERT_NE (fonts.bold, nullptr);
#if JUCE_WINDOWS
    // Windows names a face loaded from memory by its full name, and gives it no style.
    EXPECT_EQ (fonts.regular->getName(), "Syncopate Regular");
    EXPECT_EQ (fonts.bold->getName(), "Syncopate Bold");
#else
    EXPECT_EQ (fonts.regular->getName(), "Syncopate");
    EXPECT_EQ (fonts.regular->getStyle(), "Regular");
    EXPECT_EQ (fonts.bold->getName(), "Syncopate");
    EXPECT_EQ (fonts.bold->getStyle(), "Bold");
#endif
    // A system that picks its face by name could hand back the regular face for both.
    EXPECT_GT (widthOf (fonts.label (20.0f), "ORVALIS"), widthOf (fonts.title (20.0f), "ORVALIS"));
    EXPECT_EQ (&fonts, &DeckFonts::get());

    EXPECT_EQ (fonts.label (12.0f).getTypefacePtr(), fonts.bold);
    EXPECT_EQ (fonts.title (48.0f).getTypefacePtr(), fonts.regular);
    EXPECT_FLOAT_EQ (fonts.label (7.5f).getHeight(), 7.5f);

    // A face that draws nothing would pass the names; this one has real glyphs.
    EXPECT_GT (widthOf (fonts.label (20.0f), "ORVALIS"), 50.0f);
}

//==============================================================================
TEST (ProgramReadout, LightsTheSegmentsOfEachCharacter)
{
    const struct
    {
        const char* text;
        std::vector<int> masks;
    } cases[] = {
        { "S5s", { 0x00ED, 0x00ED, 0x00ED } }, // S and 5 share a pattern; lower case shows as upper
        { "A*", { 0x00F7, 0 } },               // a character with no pattern is a dark cell
        { "", { 0x00C0, 0x00C0 } },            // no text reads "--"
        { "0/M", { 0x0C3F, 0x0C00, 0x0536 } },
        { "k&W", { 0x2470, 0x2559, 0x2836 } },
    };

    for (const auto& c : cases)
    {
        Readout readout (c.text);
        const auto n = (int) c.masks.size();

        for (int cell = 0; cell < n; ++cell)
            EXPECT_EQ (readout.shownMask (cell, n), c.masks[(size_t) cell]) << '"' << c.text << "\" cell " << cell;
    }
}

TEST (ProgramReadout, PatternTableCoversItsRangeOnly)
{
    int patterned = 0;
    for (juce::juce_wchar ch = 0; ch < 0x300; ++ch)
        if (fourteenSegmentMask (ch) != 0)
        {
            ++patterned;
            EXPECT_TRUE ((ch >= '&' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) << (int) ch;
        }

    EXPECT_EQ (patterned, 43 + 26);
    for (auto ch : { ' ', '*', '+', ',', ':', ';', '<', '=', '>', '?', '@' })
        EXPECT_EQ (fourteenSegmentMask ((juce::juce_wchar) ch), 0) << ch;
}

TEST (ProgramReadout, TwentyCharactersFillThePanelBoxWindow)
{
    // 230 x 36: cells 10.5 wide from x = 10, stroke 1.4.
    Readout readout ("ABCDEFGHIJKLMNOPQRST", 230, 36);
    const auto image = snapshot (readout.box);
    const ReadoutLayout layout (230, 36, 20);
    ASSERT_FLOAT_EQ (layout.cellWidth, 10.5f);
    ASSERT_FLOAT_EQ (layout.firstCell, 10.0f);

    // The first and last cells both light their top bars (A ... T); at 1.4 pixels the
    // stroke covers only part of a pixel, so lit reads lower than in a large box.
    EXPECT_GT (pixel (image, segmentMiddle (layout, 0, 0)).getRed(), 150);
    EXPECT_GT (pixel (image, segmentMiddle (layout, 19, 0)).getRed(), 150);
    EXPECT_LT (pixel (image, segmentMiddle (layout, 0, 3)).getRed(), 110) << "A has no bottom bar";

    // Scan lines darken odd rows of the window.
    const auto even = image.getPixelAt (120, 30);
    const auto odd = image.getPixelAt (120, 31);
    EXPECT_LT (brightness (odd), brightness (even) + 1.0e-6f);
}

//==============================================================================
TEST (AluminiumKnob, PointerSpansTheTravelSymmetrically)
{
    DeckLookAndFeel lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setRotaryParameters (2.0f * pi - 2.45f, 2.0f * pi + 2.45f, true);
    knob.setRange (0.0, 1.0);
    knob.setBounds (0, 0, 104, 104);

    const juce::Point<float> centre { 52.0f, 52.0f };
    const auto capRadius = 0.68f * 40.0f;
    const auto onPointer = [&] (const juce::Image& image, float angle) {
        return brightness (pixel (image, centre + dir (angle) * (0.6f * capRadius))) > 0.8f;
    };

    knob.setValue (0.0);
    auto image = snapshot (knob);
    EXPECT_TRUE (onPointer (image, -2.45f));
    EXPECT_FALSE (onPointer (image, 2.45f));
    EXPECT_FALSE (onPointer (image, 0.0f));

    knob.setValue (1.0);
    image = snapshot (knob);
    EXPECT_TRUE (onPointer (image, 2.45f));
    EXPECT_FALSE (onPointer (image, -2.45f));

    knob.setValue (0.5);
    image = snapshot (knob);
    EXPECT_TRUE (onPointer (image, 0.0f));

    // The skirt keeps 12 pixels from the edges: r = 40.
    EXPECT_GT (brightness (pixel (image, centre + dir (1.0f) * 38.0f)), 0.5f);
    EXPECT_EQ (image.getPixelAt (52, 4).getAlpha(), 0);

    knob.setLookAndFeel (nullptr);
}

TEST (DeckLookAndFeel, BubbleAndMenuColours)
{
    DeckLookAndFeel lookAndFeel;
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFF10183A));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::textColourId), juce::Colour (0xFFFF4A36));
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), Deck::blue);
    EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
    EXPECT_EQ (lookAndFeel.getPopupMenuFont().getTypefacePtr(), DeckFonts::get().bold);
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 13.0f);

    // The bubble is its body only: nothing is drawn towards the tip.
    juce::Image image (juce::Image::ARGB, 80, 60, true);
    {
        juce::Graphics g (image);
        struct Bubble : juce::BubbleComponent
        {
            void getContentSize (int& w, int& h) override { w = h = 10; }
            void paintContent (juce::Graphics&, int, int) override {}
        } bubble;
        lookAndFeel.drawBubble (g, bubble, { 40.0f, 55.0f }, { 10.0f, 10.0f, 60.0f, 24.0f });
    }
    EXPECT_EQ (image.getPixelAt (40, 22), juce::Colour (0xFF10183A));
    EXPECT_EQ (image.getPixelAt (40, 45).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (40, 55).getAlpha(), 0);
}

//==============================================================================
TEST (SlideSwitch, ThumbStandsAtEachStop)
{
    VornelProcessor processor;
    juce::Component parent;
    SlideSwitch sync (parameter (processor, "a_sync"), 2, Deck::capBlue);
    parent.addAndMakeVisible (sync);
    sync.setBounds (406, 189, 28, 66);

    // t = 0.62 * 28; the stops sit 2 + 0.55 t and 62 - 0.55 t below the top.
    const auto t = 0.62f * 28.0f;
    EXPECT_FLOAT_EQ (sync.thumbCentre (0).x, 420.0f);
    EXPECT_NEAR (sync.thumbCentre (0).y, 189.0f + 2.0f + 0.55f * t, 1.0e-4f);
    EXPECT_NEAR (sync.thumbCentre (1).y, 189.0f + 64.0f - 0.55f * t, 1.0e-4f);

    const juce::Point<float> top { 14.0f, 2.0f + 0.55f * t };
    const juce::Point<float> bottom { 14.0f, 64.0f - 0.55f * t };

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

TEST (SlideSwitch, AnyPressTogglesAndDraggingDoesNothing)
{
    VornelProcessor processor;
    juce::Component panel;
    SlideSwitch shape (parameter (processor, "a_shape"), 2, Deck::capGrey);
    panel.addAndMakeVisible (shape);
    shape.setBounds (546, 189, 28, 66);
    MouseDriver mouse (panel);
    ASSERT_TRUE (mouse.hasWindow());

    ASSERT_EQ (plain (processor, "a_shape"), 0.0f);
    mouse.click ({ 560, 200 }); // on the thumb
    EXPECT_EQ (plain (processor, "a_shape"), 1.0f);
    EXPECT_EQ (shape.value, 1.0f);
    mouse.click ({ 560, 200 }); // on the empty half of the slot
    EXPECT_EQ (plain (processor, "a_shape"), 0.0f);

    mouse.press ({ 560, 200 });
    mouse.drag ({ 560, 250 });
    mouse.drag ({ 560, 195 });
    mouse.release ({ 560, 195 });
    EXPECT_EQ (plain (processor, "a_shape"), 1.0f) << "one toggle for the press, none for the drag";
}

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
    mouse.drag ({ 114, juce::roundToInt (routing.thumbCentre (3).y) + 2 });
    EXPECT_EQ (plain (processor, "routing"), 3.0f);
    mouse.drag ({ 114, 90 });
    mouse.release ({ 114, 90 });
    EXPECT_EQ (plain (processor, "routing"), 0.0f);
}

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
    parameter (processor, "power").removeListener (&gestures);

    EXPECT_EQ (gestures.events.joinIntoString (" "), "begin set end");
    EXPECT_EQ (plain (processor, "power"), 0.0f);
    mouse.click ({ 930, 20 }); // in the margin, still the rocker's
    EXPECT_EQ (plain (processor, "power"), 1.0f);
}

TEST (ParamControl, FollowsChangesMadeElsewhere)
{
    VornelProcessor processor;
    SlideSwitch syncRev (parameter (processor, "syncRev"), 2, Deck::capRed);
    Selector sweep (parameter (processor, "bSweep"), { 0.0f, 1.0f, 2.0f });
    PowerRocker power (parameter (processor, "power"));

    // The host, on the message thread: at once.
    setPlain (processor, "bSweep", 2.0f);
    EXPECT_EQ (sweep.value, 2.0f);
    EXPECT_EQ (sweep.currentIndex(), 2);

    // A program: every value through the parameters.
    processor.setCurrentProgram (1);
    EXPECT_EQ (syncRev.value, plain (processor, "syncRev"));
    EXPECT_EQ (sweep.value, plain (processor, "bSweep"));

    // Automation from the audio thread arrives through the message loop.
    std::thread automation ([&] { setPlain (processor, "power", 0.0f); });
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

    juce::Point<int> at (int x, int y) const { return routing.getPosition() + juce::Point<int> { x, y }; }
    float routingValue() { return plain (processor, "routing"); }

    VornelProcessor processor;
    juce::Component panel;
    Selector routing { parameter (processor, "routing"), { 2.0f, 0.0f, 3.0f } };
    MouseDriver mouse { panel };
};

TEST_F (SelectorTest, SidesStepAndTheCentreWaitsForADrag)
{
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
        setPlain (processor, "routing", 0.0f);
        mouse.press (at (37, 37));
        mouse.drag (at (37, 37) + d.move / 2);
        mouse.drag (at (37, 37) + d.move);
        mouse.release (at (37, 37) + d.move);
        EXPECT_EQ (routingValue(), d.expected) << "drag by " << d.move.toString();
    }

    // Diagonally up and right by 30 each way: two positions, from the first.
    setPlain (processor, "routing", 2.0f);
    mouse.press (at (37, 37));
    mouse.drag (at (67, 7));
    mouse.release (at (67, 7));
    EXPECT_EQ (routingValue(), 3.0f);
}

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
    setPlain (processor, "routing", 1.0f);
    EXPECT_EQ (routing.currentIndex(), 0);

    // The pointer stands at -0.85 rad: bright on the pointer, the aluminium skirt elsewhere.
    const auto image = snapshot (routing);
    const juce::Point<float> centre { 37.0f, 37.0f };
    const auto r = 0.3f * 74.0f;
    const auto tipArea = [&] (float angle) { return pixel (image, centre + dir (angle) * (1.3f * r)); };
    EXPECT_GT (tipArea (-0.85f).getAlpha(), 200);
    EXPECT_EQ (tipArea (0.0f).getAlpha(), 0);
    EXPECT_EQ (tipArea (0.85f).getAlpha(), 0);

    mouse.click (at (60, 37));
    EXPECT_EQ (routingValue(), 0.0f) << "one step right of the first position is Series";
}

//==============================================================================
TEST (PowerRocker, LitSideFollowsPower)
{
    VornelProcessor processor;
    PowerRocker power (parameter (processor, "power"));
    power.setBounds (0, 0, 132, 100);

    setPlain (processor, "power", 1.0f);
    auto image = snapshot (power);
    const auto onPressed = image.getPixelAt (45, 50); // the left 40 % is pressed in
    const auto onRaised = image.getPixelAt (85, 50);
    EXPECT_GT (onRaised.getRed(), 200);
    EXPECT_GT (onRaised.getRed(), onRaised.getGreen() + 60);
    EXPECT_LT (brightness (onPressed), brightness (onRaised));
    EXPECT_GT (image.getPixelAt (10, 50).getAlpha(), 0) << "the glow reaches past the bezel";

    setPlain (processor, "power", 0.0f);
    image = snapshot (power);
    const auto offRaised = image.getPixelAt (45, 50);
    const auto offPressed = image.getPixelAt (90, 50); // the right 40 %
    EXPECT_LT (offRaised.getRed(), 150);
    EXPECT_LT (brightness (offPressed), brightness (offRaised));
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

    mouse.click ({ 898, 688 }); // no handler yet: nothing happens

    int clicks = 0;
    next.onClick = [&] { ++clicks; };
    mouse.press ({ 898, 688 });
    EXPECT_TRUE (next.isPressed());
    mouse.release ({ 898, 688 });
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (next.isPressed());

    mouse.press ({ 898, 688 });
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
    EXPECT_GT (brightness (forwardImage.getPixelAt (15, 13)), 0.7f);
    EXPECT_LT (brightness (forwardImage.getPixelAt (23, 13)), 0.3f);
    EXPECT_GT (brightness (backImage.getPixelAt (23, 13)), 0.7f);
    EXPECT_LT (brightness (backImage.getPixelAt (15, 13)), 0.3f);
}

//==============================================================================
TEST (Led, GlowsOnlyAboveAGlimmer)
{
    Led lamp;
    lamp.setBounds (0, 0, 22, 22);

    const struct
    {
        float level;
        bool glows;
    } cases[] = { { 0.0f, false }, { 0.05f, false }, { 0.06f, true }, { 0.15f, true }, { 1.0f, true } };
    int previousAlpha = 0;

    for (const auto& c : cases)
    {
        lamp.level = c.level;
        const auto image = snapshot (lamp);
        // Outside the bezel (radius 6), inside the component.
        const auto glow = image.getPixelAt (2, 11);
        EXPECT_EQ (glow.getAlpha() > 0, c.glows) << "level " << c.level;
        if (c.glows)
        {
            EXPECT_GT (glow.getRed(), glow.getGreen());
            EXPECT_GE (glow.getAlpha(), previousAlpha);
            previousAlpha = glow.getAlpha();
        }

        // The lens brightens with the level.
        EXPECT_EQ (image.getPixelAt (11, 11).getAlpha(), 255);
    }

    lamp.level = 0.0f;
    const auto dark = snapshot (lamp).getPixelAt (12, 12);
    lamp.level = 1.0f;
    const auto lit = snapshot (lamp).getPixelAt (12, 12);
    EXPECT_GT (lit.getRed(), dark.getRed() + 100);
}

TEST (Indicators, LetClicksThrough)
{
    Led lamp;
    LevelMeter meter;

    for (juce::Component* indicator : { (juce::Component*) &lamp, (juce::Component*) &meter })
    {
        bool self = true, children = true;
        indicator->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);
    }
}

//==============================================================================
TEST (LevelMeter, PeakHoldsThirtyFiveTicksThenFallsNoLowerThanTheBar)
{
    LevelMeter::Channel channel;
    channel.update (juce::Decibels::decibelsToGain (-20.0f));
    EXPECT_NEAR (channel.level, -20.0f, 1.0e-4f);
    EXPECT_EQ (channel.peakSegment(), 5);

    for (int tick = 1; tick <= 35; ++tick)
    {
        channel.update (0.0f);
        EXPECT_NEAR (channel.peak, -20.0f, 1.0e-4f) << "tick " << tick;
        EXPECT_NEAR (channel.level, std::max (-20.0f - 1.6f * (float) tick, -60.0f), 1.0e-3f);
        EXPECT_TRUE (channel.isLit (5));
    }

    channel.update (0.0f);
    EXPECT_NEAR (channel.peak, -21.6f, 1.0e-3f);
    for (int tick = 0; tick < 40; ++tick)
    {
        channel.update (0.0f);
        EXPECT_GE (channel.peak, channel.level);
    }
    EXPECT_EQ (channel.peak, -60.0f);
    EXPECT_EQ (channel.level, -60.0f);

    // A bar rising after the fall carries the peak with it.
    LevelMeter::Channel rising;
    rising.update (juce::Decibels::decibelsToGain (-30.0f));
    for (int tick = 0; tick < 36; ++tick)
        rising.update (juce::Decibels::decibelsToGain (-31.0f));
    EXPECT_NEAR (rising.peak, -31.0f, 1.0e-3f) << "falls to the bar, not below it";
}

TEST (LevelMeter, SegmentThresholdsAndSilence)
{
    const struct
    {
        float linear;
        int lastLit;
    } cases[] = {
        { juce::Decibels::decibelsToGain (-36.0f), 0 },
        { juce::Decibels::decibelsToGain (-36.1f), -1 },
        { juce::Decibels::decibelsToGain (-6.0f), 11 },
        { 1.0f, 16 },
        { juce::Decibels::decibelsToGain (2.0f), 17 },
        { 8.0f, 17 },
        { 0.0f, -1 },
        { -1.0f, -1 },
        { std::numeric_limits<float>::quiet_NaN(), -1 },
    };

    for (const auto& c : cases)
    {
        LevelMeter::Channel channel;
        channel.update (c.linear);
        int lastLit = -1;
        for (int i = 0; i < LevelMeter::numSegments; ++i)
            if (channel.isLit (i))
                lastLit = i;

        EXPECT_EQ (lastLit, c.lastLit) << "peak " << c.linear;
        EXPECT_GE (channel.level, -60.0f);
        EXPECT_FALSE (std::isnan (channel.level) || std::isnan (channel.peak));
    }

    // A peak of -11 dB marks segment 8 while the bar has fallen below it.
    LevelMeter::Channel channel;
    channel.update (juce::Decibels::decibelsToGain (-11.0f));
    for (int tick = 0; tick < 10; ++tick)
        channel.update (0.0f);
    EXPECT_EQ (channel.peakSegment(), 8);
    EXPECT_TRUE (channel.isLit (8));
    EXPECT_FALSE (channel.isLit (7));
}

TEST (LevelMeter, PaintsLitSegmentsInTheirColours)
{
    LevelMeter meter;
    meter.setBounds (0, 0, 290, 58);
    meter.setLevels (1.0f, juce::Decibels::decibelsToGain (-36.0f));
    const auto image = snapshot (meter);

    const auto pitch = 248.0f / 18.0f;
    const auto segmentCentre = [&] (int index, float rowY) {
        return juce::Point<float> { 38.0f + (float) index * pitch + (pitch - 3.0f) / 2.0f, rowY + 7.0f };
    };

    // IN at 0 dB: green, amber and the first red segment lit, the top one dark.
    const auto green = pixel (image, segmentCentre (0, 9.0f));
    const auto amber = pixel (image, segmentCentre (12, 9.0f));
    const auto red = pixel (image, segmentCentre (16, 9.0f));
    const auto unlitRed = pixel (image, segmentCentre (17, 9.0f));
    EXPECT_GT (green.getGreen(), 180);
    EXPECT_GT (green.getGreen(), green.getRed() + 60);
    EXPECT_GT (amber.getRed(), 200);
    EXPECT_GT (amber.getGreen(), 100);
    EXPECT_GT (red.getRed(), 200);
    EXPECT_LT (red.getGreen(), 110);
    EXPECT_LT (brightness (unlitRed), 0.3f);

    // OUT at -36 dB: only segment 0.
    EXPECT_GT (pixel (image, segmentCentre (0, 27.0f)).getGreen(), 180);
    EXPECT_LT (brightness (pixel (image, segmentCentre (1, 27.0f))), 0.3f);

    // Legends: the row names and the scale leave light pixels where they are printed.
    const auto hasLightPixels = [&] (juce::Rectangle<int> area) {
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 100 && brightness (image.getPixelAt (x, y)) > 0.6f)
                    return true;
        return false;
    };
    EXPECT_TRUE (hasLightPixels ({ 2, 7, 34, 16 }));
    EXPECT_TRUE (hasLightPixels ({ 2, 25, 34, 16 }));
    EXPECT_TRUE (hasLightPixels ({ 30, 41, 60, 9 }));
}

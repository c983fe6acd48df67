// The panel at every size: one picture scaled whole, the artwork baked for the pixels it is
// shown at, the clicks and drags that reach its controls, and the sizes its menu offers.

#include "PanelTestHelpers.h"
#include "TestHelpers.h"
#include "ZoomedPanel.h"

using namespace panel_testing;
using namespace zoomed_panel;
using testing_support::plain;

namespace
{
juce::Point<int> scaled (juce::Point<float> panelPoint, float zoom) { return (panelPoint * zoom).roundToInt(); }

float lightness (juce::Colour c) { return ((float) c.getRed() + (float) c.getGreen() + (float) c.getBlue()) / 765.0f; }

/** The mean width, in pixels, of the soft edges along one row of the picture: the pixels
    between the ground's lightness and the ink's, per crossing from one to the other.
*/
float edgeWidth (const juce::Image& image, int y, int fromX, int toX)
{
    float ground = 1.0f, ink = 0.0f;
    for (int x = fromX; x < toX; ++x)
    {
        const auto l = lightness (image.getPixelAt (x, y));
        ground = std::min (ground, l);
        ink = std::max (ink, l);
    }

    int between = 0, crossings = 0;
    int last = 0; // -1 ground, +1 ink
    for (int x = fromX; x < toX; ++x)
    {
        const auto level = (lightness (image.getPixelAt (x, y)) - ground) / (ink - ground);
        if (level > 0.15f && level < 0.85f)
            ++between;
        const int side = level <= 0.15f ? -1 : (level >= 0.85f ? 1 : 0);
        if (side != 0 && last != 0 && side != last)
            ++crossings;
        if (side != 0)
            last = side;
    }
    return crossings > 0 ? (float) between / (float) crossings : 1.0e6f;
}

/** The mean edge width across the rows through the "SWEEP GENERATOR 1" heading's white capitals. */
float headingEdgeWidth (const juce::Image& image, float zoom)
{
    float sum = 0.0f;
    int rows = 0;
    for (float y = 144.0f; y <= 154.0f; y += 2.0f, ++rows)
        sum +=
            edgeWidth (image, juce::roundToInt (y * zoom), juce::roundToInt (68 * zoom), juce::roundToInt (340 * zoom));
    return sum / (float) rows;
}
} // namespace

TEST_F (ZoomedPanel, EverySizeShowsThePanelInPlaceAndSharp)
{
    struct Case
    {
        float zoom;
        int width, height;
        float bake; // image pixels per panel unit, for a 1× screen
    };
    for (const auto c :
         { Case { 0.75f, 825, 588, 1.5f }, Case { 1.5f, 1650, 1176, 2.0f }, Case { 2.0f, 2200, 1568, 2.0f } })
    {
        SCOPED_TRACE (c.zoom);
        UserSettings::location().deleteFile(); // each opens at 100 %, baked at 2
        VornelProcessor processor;
        auto editor = openEditor (processor);
        editor->setZoom (c.zoom);
        ASSERT_EQ (editor->getWidth(), c.width);
        ASSERT_EQ (editor->getHeight(), c.height);

        const auto shown = snapshot (*editor);
        ASSERT_EQ (shown.getWidth(), c.width);
        ASSERT_EQ (shown.getHeight(), c.height);
        EXPECT_FLOAT_EQ (editor->bakeScale, c.bake);
        EXPECT_EQ (editor->background.getWidth(), juce::roundToInt (1100 * c.bake));

        const auto at = [&] (float x, float y) { return pixel (shown, { x * c.zoom, y * c.zoom }); };
        EXPECT_LT (at (18.0f, 18.0f).getBrightness(), 0.25f) << "a screw's slot";
        EXPECT_GT (at (200.0f, 110.0f).getBrightness(), 0.85f) << "the aluminium ground";
        const auto blue = at (300.0f, 460.0f);
        EXPECT_GT (blue.getBlue(), blue.getRed() + 80) << "the blue control area";

        std::set<juce::uint32> titleInk;
        for (float y = 30.0f; y < 80.0f; y += 1.0f)
            for (float x = 60.0f; x < 330.0f; x += 1.0f)
                titleInk.insert (at (x, y).getARGB());
        EXPECT_GT (titleInk.size(), 20u) << "the title";

        int litSegments = 0;
        for (float y = 674.0f; y < 702.0f; y += 1.0f)
            for (float x = 650.0f; x < 870.0f; x += 1.0f)
                if (const auto p = at (x, y); p.getRed() > 150 && p.getGreen() < 110)
                    ++litSegments;
        EXPECT_GT (litSegments, 150) << "the program readout's lit segments";
    }

    UserSettings::location().deleteFile();
    VornelProcessor processor;
    auto editor = openEditor (processor);
    const auto atFullSize = snapshot (*editor);

    // The heading's edges are as crisp at 150 % as at 100 %; a 100 % picture stretched to 150 % is not.
    editor->setZoom (1.5f);
    const auto atOneAndAHalf = snapshot (*editor);
    const auto crisp = headingEdgeWidth (atFullSize, 1.0f);
    const auto zoomed = headingEdgeWidth (atOneAndAHalf, 1.5f);
    const auto blurred =
        headingEdgeWidth (atFullSize.rescaled (1650, 1176, juce::Graphics::highResamplingQuality), 1.5f);
    EXPECT_LE (zoomed, crisp + 0.4f) << "100 %: " << crisp << ", 150 %: " << zoomed << ", stretched: " << blurred;
    EXPECT_GT (blurred, zoomed + 0.6f) << "100 %: " << crisp << ", 150 %: " << zoomed << ", stretched: " << blurred;
}

TEST_F (ZoomedPanel, TheLampsAndMeterDrawThePanelBehindThemAtEverySize)
{
    // Opaque, they draw their own patch of the panel; see-through, the panel draws it behind them.
    // The two pictures agree but for the framework's resampling, which starts afresh at each
    // edge of what it draws (at most 2 in 255).
    const auto largestDifference = [] (const juce::Image& a, const juce::Image& b) {
        int largest = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                for (const auto d : { p.getRed() - q.getRed(), p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue(),
                                      p.getAlpha() - q.getAlpha() })
                    largest = std::max (largest, std::abs (d));
            }
        return largest;
    };

    for (const auto zoom : { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f })
        for (const auto lit : { false, true })
        {
            SCOPED_TRACE (juce::String (zoom) + (lit ? " lit" : " dark"));
            VornelProcessor processor;
            auto editor = openEditor (processor);
            editor->setZoom (zoom);
            processor.ledA = lit ? 0.4f : 0.0f;
            processor.ledB = lit ? 1.0f : 0.0f;
            processor.inputPeak = lit ? 1.0f : 0.0f;
            processor.outputPeakL = lit ? 0.1f : 0.0f;
            editor->timerCallback();
            const auto opaque = snapshot (*editor);
            ASSERT_TRUE (editor->lampA.isOpaque() && editor->lampB.isOpaque() && editor->levelMeter.isOpaque());

            for (auto* lamp : { &editor->lampA, &editor->lampB })
                lamp->setGround ({}, {});
            editor->levelMeter.setGround (juce::Colours::transparentBlack);
            ASSERT_FALSE (editor->lampA.isOpaque() || editor->levelMeter.isOpaque());
            EXPECT_LE (largestDifference (opaque, snapshot (*editor)), 2);
        }
}

TEST_F (ZoomedPanel, ClicksAndDragsReachTheControlsAtTheirScaledPlaces)
{
    for (const auto zoom : { 0.75f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        VornelProcessor processor;
        auto editor = openEditor (processor);
        editor->setZoom (zoom);
        MouseDriver mouse (*editor, editor->getLocalBounds());
        ASSERT_TRUE (mouse.hasWindow());

        mouse.click (scaled ({ 980, 58 }, zoom));
        EXPECT_EQ (plain (processor, "power"), 0.0f) << "the rocker";
        mouse.click (scaled ({ 420, 240 }, zoom));
        EXPECT_EQ (plain (processor, "a_sync"), 1.0f) << "the sync switch";
        mouse.click (scaled ({ 620, 532 }, zoom));
        EXPECT_EQ (plain (processor, "routing"), 3.0f) << "the routing selector's right side";
        mouse.click (scaled ({ 898, 688 }, zoom));
        EXPECT_EQ (processor.getCurrentProgram(), 1) << "the next-program button";
        mouse.click (scaled ({ 622, 688 }, zoom));
        EXPECT_EQ (processor.getCurrentProgram(), 0) << "the previous-program button";

        // 60 panel units up turn a knob a quarter of its travel at any size.
        const auto before = plain (processor, "b_depth");
        mouse.press (scaled ({ 962, 400 }, zoom));
        mouse.drag (scaled ({ 962, 380 }, zoom));
        mouse.drag (scaled ({ 962, 340 }, zoom));
        mouse.release (scaled ({ 962, 340 }, zoom));
        EXPECT_NEAR (plain (processor, "b_depth") - before, 0.25f, 0.02f) << "the depth knob";
    }
}

TEST_F (ZoomedPanel, TheBakeFollowsTheHostAndScreenScale)
{
    struct Case
    {
        float zoom, hostScale;
        int bakeWidth;
    };
    // clang-format off
    const Case cases[] {
        { 1.0f,  1.5f, 2200 },  // the 2× bake shrinks by less than half: kept
        { 1.0f,  2.0f, 2200 },
        { 1.5f,  2.0f, 3300 },  // 3 pixels per unit: baked at 3
        { 2.0f,  2.0f, 4400 },  // a 200 % panel on a 2× screen
        { 0.75f, 1.0f, 1650 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.zoom) + " x " + juce::String (c.hostScale));
        VornelProcessor processor;
        auto editor = openEditor (processor);
        editor->setZoom (c.zoom);

        // The host's scale reaches the editor as its transform, inside the host's window.
        juce::Component window;
        window.addAndMakeVisible (*editor);
        editor->setScaleFactor (c.hostScale);
        window.setSize (juce::roundToInt ((float) editor->getWidth() * c.hostScale),
                        juce::roundToInt ((float) editor->getHeight() * c.hostScale));
        const auto shown = snapshot (window);

        EXPECT_EQ (editor->background.getWidth(), c.bakeWidth);
        EXPECT_EQ (editor->background.getHeight(), juce::roundToInt ((float) c.bakeWidth * 784.0f / 1100.0f));
        EXPECT_GT (pixel (shown, juce::Point<float> (200.0f, 110.0f) * c.zoom * c.hostScale).getBrightness(), 0.85f);
        window.removeChildComponent (editor.get());
    }
}

TEST_F (ZoomedPanel, ResizingByTheCornerKeepsTheShapeAndBakesOnceTheDragEnds)
{
    VornelProcessor processor;
    auto editor = openEditor (processor);
    juce::Component host; // roomy enough for the largest size
    MouseDriver mouse (host, { 0, 0, 2300, 1700 });
    ASSERT_TRUE (mouse.hasWindow());
    host.addAndMakeVisible (*editor);

    mouse.press ({ 1095, 779 });
    mouse.drag ({ 900, 700 });
    mouse.drag ({ 765, 545 });
    EXPECT_NEAR ((float) editor->getWidth() / (float) editor->getHeight(), 1100.0f / 784.0f, 0.01f);
    EXPECT_NEAR (editor->getZoom(), 0.7f, 0.01f);

    (void) snapshot (host);
    EXPECT_FLOAT_EQ (editor->bakeScale, 2.0f) << "mid-drag the old bake is shown scaled";

    // Once the size settles, the panel's own timer asks for the paint that bakes afresh.
    mouse.release ({ 765, 545 });
    const auto deadline = juce::Time::getMillisecondCounter() + 3000;
    while ((std::abs (editor->bakeScale - 2.0f * editor->getZoom()) > 0.01f ||
            isSameNumber (processor.panelZoom.load(), 0.0)) &&
           juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    if (! repaintsNeverArrive()) // the bake comes with the repaint the timer asks for
    {
        EXPECT_NEAR (editor->bakeScale, 2.0f * editor->getZoom(), 0.01f) << "baked for the new size";
    }
    EXPECT_NEAR (processor.panelZoom.load(), editor->getZoom(), 1e-6) << "the size is kept with the state";
    EXPECT_NEAR (UserSettings::zoom(), editor->getZoom(), 1e-6) << "and for the next instance";

    // The frame stops at 60 %.
    mouse.press ({ editor->getRight() - 3, editor->getBottom() - 3 });
    mouse.drag ({ 200, 100 });
    mouse.release ({ 200, 100 });
    EXPECT_EQ (editor->getWidth(), 660);
    EXPECT_EQ (editor->getHeight(), 470);
    host.removeChildComponent (editor.get());
}

TEST_F (ZoomedPanel, TheMenuOffersTheListedSizes)
{
    VornelProcessor processor;
    auto editor = openEditor (processor);

    juce::StringArray names, ticked;
    const auto menu = editor->panelMenu();
    bool inSizes = false; // the menu's "Panel size" section, up to the next separator
    for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
    {
        if (item.getItem().isSectionHeader)
            inSizes = item.getItem().text == "Panel size";
        if (item.getItem().isSeparator)
            inSizes = false;
        if (! inSizes || item.getItem().isSectionHeader)
            continue;
        names.add (item.getItem().text);
        if (item.getItem().isTicked)
            ticked.add (item.getItem().text);
        if (item.getItem().text == "150 %")
            item.getItem().action();
    }
    EXPECT_EQ (names, juce::StringArray ({ "75 %", "100 %", "125 %", "150 %", "200 %" }));

    // It also switches the clean colour stage, and says when it is on.
    const auto cleanItem = [&] {
        const auto again = editor->panelMenu();
        for (juce::PopupMenu::MenuItemIterator item (again); item.next();)
            if (item.getItem().text.startsWith ("Clean colour"))
                return item.getItem();
        return juce::PopupMenu::Item {};
    };
    EXPECT_FALSE (cleanItem().isTicked);
    cleanItem().action();
    EXPECT_TRUE (processor.isCleanColour());
    EXPECT_TRUE (cleanItem().isTicked);
    EXPECT_EQ (ticked, juce::StringArray ({ "100 %" }));
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1650, 1176));
    EXPECT_FLOAT_EQ (UserSettings::zoom(), 1.5f);

    // The background's right-click opens it; a control's does not.
    MouseDriver mouse (*editor, editor->getLocalBounds());
    mouse.rightClick (scaled ({ 962, 390 }, 1.5f)); // the depth knob
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    mouse.rightClick (scaled ({ 240, 460 }, 1.5f)); // plain blue
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
}

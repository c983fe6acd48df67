// The panel at every size: one picture scaled whole, artwork baked for the pixels it is shown
// at, and the size remembered with the state and for the user.

#include "PanelTestHelpers.h"
#include "TestHelpers.h"

#include "editor/PluginEditor.h"
#include "editor/StandaloneSettings.h"
#include "editor/UserSettings.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace panel_testing;
using testing_support::plain;

namespace
{
std::unique_ptr<VornelEditor> openEditor (VornelProcessor& processor)
{
    return std::make_unique<VornelEditor> (processor);
}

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

struct ZoomedPanel : ::testing::Test
{
    void SetUp() override { UserSettings::location().deleteFile(); }
    void TearDown() override { UserSettings::location().deleteFile(); }
};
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

TEST_F (ZoomedPanel, TheSizeTravelsWithTheStateAndTheUsersLastChoice)
{
    // A new instance opens at the user's last choice.
    UserSettings::setZoom (1.25f);
    VornelProcessor first;
    auto editor = openEditor (first);
    EXPECT_EQ (editor->getWidth(), 1375);

    // A size chosen here goes into the state as one attribute.
    editor->setZoom (1.5f);
    juce::MemoryBlock saved;
    first.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_DOUBLE_EQ (xml->getDoubleAttribute ("zoom"), 1.5);
    editor.reset();

    // The state's size wins over the user's later choice; a state without one opens at that choice.
    UserSettings::setZoom (0.75f);
    VornelProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (openEditor (restored)->getWidth(), 1650);

    VornelProcessor plain;
    juce::MemoryBlock withoutZoom;
    plain.getStateInformation (withoutZoom);
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (withoutZoom.getData(), (int) withoutZoom.getSize())
                      ->hasAttribute ("zoom"));
    VornelProcessor fresh;
    fresh.setStateInformation (withoutZoom.getData(), (int) withoutZoom.getSize());
    EXPECT_EQ (openEditor (fresh)->getWidth(), 825);

    // The panel opens at no zoom out of its range; what is not a size at all is not kept.
    for (const auto* bad : { "huge", "nan", "7.5", "-1" })
    {
        const bool aSize = juce::String (bad) == "7.5";
        auto xmlCopy = *xml;
        xmlCopy.setAttribute ("zoom", bad);
        juce::MemoryBlock badState, resaved;
        juce::AudioProcessor::copyXmlToBinary (xmlCopy, badState);
        VornelProcessor processor;
        processor.setStateInformation (badState.getData(), (int) badState.getSize());
        processor.getStateInformation (resaved);
        EXPECT_EQ (
            juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize())->hasAttribute ("zoom"),
            aSize)
            << bad;
        EXPECT_EQ (openEditor (processor)->getWidth(), 825) << bad << ": the user's choice instead";
    }

    // A state restored while the panel is open resizes it at the next tick.
    auto open = openEditor (fresh);
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    open->timerCallback();
    EXPECT_EQ (open->getWidth(), 1650);
}

TEST_F (ZoomedPanel, AMissingOrDamagedSettingsFileMeansFullSize)
{
    const auto file = UserSettings::location();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    struct Case
    {
        const char* what;
        std::string contents; // empty: no file
    };
    const auto repeated = [] (const std::string& part, int times) {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += part;
        return text;
    };
    // The last three would take the framework's parser down: a deep stack, a loop without end,
    // and bytes it decodes otherwise than a String does (each 0xE1 hides the two bytes after it).
    const Case cases[] {
        { "missing", {} },
        { "not XML", "\x01\x02 not settings at all" },
        { "not a number", R"(<?xml version="1.0"?><PROPERTIES><VALUE name="zoom" val="huge"/></PROPERTIES>)" },
        { "out of range", R"(<?xml version="1.0"?><PROPERTIES><VALUE name="zoom" val="7.5"/></PROPERTIES>)" },
        { "nested 100000 deep", "<PROPERTIES>" + repeated ("<a>", 100000) },
        { "an instruction that text follows", "<PROPERTIES><?x?>t</PROPERTIES>" },
        { "malformed UTF-8 hiding the closing tags", "<PROPERTIES>" + repeated ("<a>\xe1</a>", 100000) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        file.deleteFile();
        if (! c.contents.empty())
        {
            ASSERT_TRUE (file.replaceWithData (c.contents.data(), c.contents.size()));
        }
        EXPECT_FLOAT_EQ (UserSettings::zoom(), 1.0f);
        VornelProcessor processor;
        EXPECT_EQ (openEditor (processor)->getWidth(), 1100);
    }

    // A readable one is taken.
    ASSERT_TRUE (
        file.replaceWithText (R"(<?xml version="1.0"?><PROPERTIES><VALUE name="zoom" val="0.75"/></PROPERTIES>)"));
    EXPECT_FLOAT_EQ (UserSettings::zoom(), 0.75f);
}

TEST (StandaloneWindow, OpensAtTheLargestListedSizeThatFits)
{
    struct Case
    {
        float wanted;
        juce::Rectangle<int> usable;
        float opens;
    };
    // clang-format off
    const Case cases[] {
        { 1.0f,  { 0, 0, 1366, 728 },  0.75f }, // a common laptop, less its task bar
        { 1.0f,  { 0, 0, 1920, 1040 }, 1.0f },
        { 2.0f,  { 0, 0, 1920, 1040 }, 1.0f },
        { 2.0f,  { 0, 0, 2560, 1400 }, 1.5f },
        { 2.0f,  { 0, 0, 3840, 2120 }, 2.0f },
        { 1.0f,  { 0, 0, 800, 500 },   0.75f }, // nothing fits: the smallest listed
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (PanelZoom::fitting (c.wanted, c.usable, VornelEditor::standaloneFrameHeight), c.opens)
            << c.usable.toString();
}

TEST_F (ZoomedPanel, TheStandaloneWindowFitsTheScreenWhereAPluginWouldNot)
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE (display, nullptr);
    if (display->userArea.getHeight() >= 1568 + VornelEditor::standaloneFrameHeight)
        GTEST_SKIP() << "this screen holds the panel at 200 %";

    // A state saved at 200 %, as the app restores it before it opens the panel.
    VornelProcessor plugin;
    auto pluginEditor = openEditor (plugin);
    pluginEditor->setZoom (2.0f);
    EXPECT_EQ (pluginEditor->getWidth(), 2200);
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);

    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    VornelProcessor standalone;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    standalone.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto editor = openEditor (standalone);
    editor->timerCallback(); // and it stays fitted

    EXPECT_LE (editor->getWidth(), display->userArea.getWidth());
    EXPECT_LE (editor->getHeight() + VornelEditor::standaloneFrameHeight, display->userArea.getHeight());
    EXPECT_TRUE (std::find (PanelZoom::listed.begin(), PanelZoom::listed.end(), editor->getZoom()) !=
                 PanelZoom::listed.end());
}

TEST (UserSettings, KeepOutOfTheStandaloneAppsOwnFile)
{
    // The stand-alone shell keeps its device set-up and state in the framework's default file for
    // the app and rewrites it whole on quit: sharing that file loses the zoom or the state.
    juce::PropertiesFile::Options app;
    app.applicationName = "Orvalis";
    app.filenameSuffix = ".settings";
    app.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
    app.folderName = "~/.config";
#endif
    EXPECT_NE (UserSettings::defaultLocation(), app.getDefaultFile()) << app.getDefaultFile().getFullPathName();
}

TEST (StandaloneSettings, AFileTheFrameworkCouldNotReadWholeIsSetAsideWithItsBytes)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto settings = folder.getFile().getChildFile ("Orvalis.settings");

    // As the app writes it: a device set-up as an element, the state as base64, a path that
    // holds a '<' but is no XML.
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile written (settings, options);
        written.setValue (
            "audioSetup",
            juce::parseXML (R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="a &amp; b"/>)").get());
        written.setValue ("filterState", juce::MemoryBlock ("VC2!state", 9).toBase64Encoding());
        written.setValue ("lastStateFile", "/home/someone/a<b.state");
        ASSERT_TRUE (written.save());
    }
    const auto good = settings.loadFileAsString();

    const auto times = [] (const char* text, int count) { return juce::String::repeatedString (text, count); };
    struct Case
    {
        const char* what;
        juce::String contents;
        bool setAside;
    };
    const Case cases[] {
        { "as the app writes it", good, false },
        { "60000 levels deep", "<PROPERTIES>" + times ("<a>", 60000), true },
        { "cut off half way", good.substring (0, good.length() / 2), true },
        { "empty", {}, true },
        { "a value that parses 2000 levels deep",
          "<PROPERTIES><VALUE name=\"audioSetup\" val=\"" + times ("&lt;a&gt;", 2000) + "\"/></PROPERTIES>", true },
        { "a value of a million entities",
          "<PROPERTIES><VALUE name=\"x\" val=\"" + times ("&amp;", 1000000) + "\"/></PROPERTIES>", true },
        { "another root", R"(<SETTINGS><VALUE name="x" val="1"/></SETTINGS>)", true },
        { "the framework's binary form", "PROP\x01\0\0\0", true },
        { "bigger than any of ours", "<PROPERTIES>" + times ("<VALUE name=\"x\" val=\"1\"/>", 60000) + "</PROPERTIES>",
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folder.getFile().deleteRecursively();
        ASSERT_TRUE (folder.getFile().createDirectory());
        ASSERT_TRUE (settings.replaceWithText (c.contents, false, false, nullptr));

        const auto keptAs = StandaloneSettings::setAsideIfUnreadable (settings);
        EXPECT_EQ (keptAs.has_value(), c.setAside);
        EXPECT_EQ (settings.existsAsFile(), ! c.setAside);
        if (keptAs.has_value())
        {
            EXPECT_EQ (keptAs->getFileName(), "Orvalis.settings.unreadable");
            EXPECT_EQ (keptAs->loadFileAsString(), c.contents);
        }
    }

    // A second damaged file keeps the first one set aside.
    ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES><!-- -->"));
    const auto second = StandaloneSettings::setAsideIfUnreadable (settings);
    ASSERT_TRUE (second.has_value());
    EXPECT_NE (second->getFileName(), "Orvalis.settings.unreadable");
    EXPECT_TRUE (settings.getSiblingFile ("Orvalis.settings.unreadable").existsAsFile());

    // Nothing to screen.
    EXPECT_FALSE (StandaloneSettings::setAsideIfUnreadable (settings).has_value());

#if ! JUCE_WINDOWS
    // A pipe would hold the app's start until something wrote to it.
    folder.getFile().deleteRecursively();
    ASSERT_TRUE (folder.getFile().createDirectory());
    ASSERT_EQ (mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
    const auto pipe = StandaloneSettings::setAsideIfUnreadable (settings);
    ASSERT_TRUE (pipe.has_value());
    EXPECT_FALSE (settings.exists());
    EXPECT_TRUE (pipe->exists());
#endif
}

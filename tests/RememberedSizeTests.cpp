// The panel's size remembered: with the state and for the user, a settings file missing or
// damaged, and the stand-alone window fitting its screen.

#include "ZoomedPanel.h"

#include "editor/StandaloneSettings.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

using namespace zoomed_panel;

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

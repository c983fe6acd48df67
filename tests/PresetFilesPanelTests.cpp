// The panel's presets as files: two of one name told apart, the file a replace would destroy,
// a session's own preset found again, sub-folders as sub-menus, and names shown safely.

#include "PresetPanel.h"

#include "processor/PresetFile.h"

#include <cstring>

using namespace preset_panel;
using testing_support::plain;
using testing_support::setPlain;
namespace presets = orvalis::presets;

namespace
{
juce::File writePresetFile (const juce::File& file, const juce::String& nameInside, float mix)
{
    VornelProcessor source;
    setPlain (source, "mix", mix);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    const auto bytes = presets::write (state, nameInside);
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}
} // namespace

#if ! JUCE_WINDOWS // a case-blind system cannot hold "Warm" and "warm" both
TEST_F (PresetPanel, TwoPresetsOfOneNameAreToldApartByTheirFiles)
{
    // "Warm" and "warm", as a system that tells case apart keeps them, and a copy made by hand.
    const auto upper = writePresetFile (folder.getChildFile ("Warm.vstpreset"), "Warm", 0.2f);
    const auto lower = writePresetFile (folder.getChildFile ("warm.vstpreset"), "warm", 0.7f);
    writePresetFile (folder.getChildFile ("Warm (copy).vstpreset"), "Warm", 0.4f);
    open();
    auto& box = editor->programBox;
    ASSERT_EQ (box.getNumItems(), 33);

    // The entry picked is the one shown, and the one Delete asks about and deletes.
    const auto& listed = editor->userPresets;
    const auto lowerId =
        VornelEditor::firstPresetId +
        (int) (std::find_if (listed.begin(), listed.end(), [&] (const auto& e) { return e.file == lower; }) -
               listed.begin());
    ASSERT_LT (lowerId, 33);
    editor->choose (lowerId);
    EXPECT_FLOAT_EQ (plain (processor, "mix"), 0.7f);
    EXPECT_EQ (processor.presetFile(), lower);
    EXPECT_EQ (box.getSelectedId(), lowerId);
    editor->askToDeletePreset();
    EXPECT_EQ (editor->dialog.question(), "Delete the preset \"warm\"?");
    answer();
    EXPECT_FALSE (lower.exists());
    EXPECT_TRUE (upper.existsAsFile());

    // Next goes on past a name shared, to the end and round.
    editor->choose (31);
    std::vector<int> visited;
    for (int i = 0; i < 3; ++i)
    {
        editor->nextButton.onClick();
        visited.push_back (box.getSelectedId());
    }
    EXPECT_EQ (visited, (std::vector<int> { 32, 1, 2 }));

    // Saving a name one with an existing one asks, naming it; a yes replaces that file.
    editor->choose (2);
    editor->askToSavePreset();
    editor->dialog.name.setText ("WARM");
    answer();
    ASSERT_TRUE (editor->dialog.isAsking());
    EXPECT_EQ (editor->dialog.question(), "A preset \"Warm\" is there already. Replace it?");
    answer();
    EXPECT_EQ (presets::list (folder).size(), 2u);
    EXPECT_TRUE (folder.getChildFile ("WARM.vstpreset").existsAsFile());
    EXPECT_FALSE (upper.exists());
    EXPECT_EQ (processor.presetFile(), folder.getChildFile ("WARM.vstpreset"));
}
#endif

TEST_F (PresetPanel, TheReplaceQuestionNamesThePresetItWouldDestroy)
{
    const auto longA = juce::String::repeatedString ("a", 100) + " first";
    const auto longB = juce::String::repeatedString ("a", 100) + " second";
    saveAs ("a:b", 3, 0.3f);
    saveAs (longA, 4, 0.4f);
    saveAs ("Other", 5, 0.5f);
    open();

    struct Case
    {
        juce::String typed, named;
    };
    for (const auto& c : std::vector<Case> { { "a*b", "a:b" }, { longB, longA } })
    {
        editor->askToSavePreset();
        editor->dialog.name.setText (c.typed);
        answer();
        ASSERT_TRUE (editor->dialog.isAsking()) << c.typed;
        EXPECT_EQ (editor->dialog.question(), "A preset \"" + c.named + "\" is there already. Replace it?");
        editor->dialog.secondary.onClick();
    }
    EXPECT_EQ (presets::list (folder).size(), 3u);

    // Rename too: "Other" to "a?b" would take the place of "a:b".
    editor->choose (33);
    ASSERT_EQ (processor.presetName(), "Other");
    editor->askToRenamePreset();
    editor->dialog.name.setText ("a?b");
    answer();
    ASSERT_TRUE (editor->dialog.isAsking());
    EXPECT_EQ (editor->dialog.question(), "A preset \"a:b\" is there already. Replace it?");
    answer();
    juce::StringArray names;
    for (const auto& entry : presets::list (folder))
        names.add (entry.name);
    EXPECT_EQ (names.joinIntoString (" | "), "a?b | " + longA);
    EXPECT_EQ (processor.presetName(), "a?b");
    EXPECT_FLOAT_EQ (plain (processor, "mix"), 0.5f);
}

TEST_F (PresetPanel, ASessionReopensOnItsPresetWhateverItsName)
{
    const auto longName = juce::String::repeatedString ("Orbit ", 40).trim(); // 239 characters
    const auto file = writePresetFile (folder.getChildFile (presets::fileNameFor (longName)), longName, 0.66f);
    writePresetFile (folder.getChildFile ("Other.vstpreset"), "Other", 0.1f);
    open();
    editor->choose (31);
    ASSERT_EQ (processor.presetFile(), file);
    juce::MemoryBlock session;
    processor.getStateInformation (session);
    editor.reset();

    VornelProcessor reopened;
    reopened.setStateInformation (session.getData(), (int) session.getSize());
    VornelEditor panel (reopened);
    EXPECT_EQ (panel.programBox.getSelectedId(), 31);
    EXPECT_EQ (reopened.presetFile(), file);
    const auto menu = panel.panelMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        if (it.getItem().text == "Rename..." || it.getItem().text == "Delete")
        {
            EXPECT_TRUE (it.getItem().isEnabled) << it.getItem().text;
        }
    }

    // A session of a version that kept the preset's name alone still finds it.
    const auto oldState = juce::parseXML ("<Orvalis program=\"0\" preset=\"OTHER\"/>");
    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*oldState, old);
    VornelProcessor older;
    older.setStateInformation (old.getData(), (int) old.getSize());
    VornelEditor olderPanel (older);
    EXPECT_EQ (olderPanel.programBox.getSelectedId(), 32);
    EXPECT_EQ (older.presetFile(), folder.getChildFile ("Other.vstpreset"));
}

TEST_F (PresetPanel, SubFoldersAreSubMenusAndLongNamesStayShort)
{
    writePresetFile (folder.getChildFile ("Top.vstpreset"), "Top", 0.1f);
    const auto inLeads = writePresetFile (folder.getChildFile ("Leads/InLeads.vstpreset"), "InLeads", 0.8f);
    const auto huge = juce::String::repeatedString ("n", 100000);
    writePresetFile (folder.getChildFile (presets::fileNameFor (huge)), huge, 0.3f);
    open();

    auto& box = editor->programBox;
    ASSERT_EQ (box.getNumItems(), 33);
    bool subMenuFound = false;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == "LEADS")
            subMenuFound = it.getItem().subMenu->getNumItems() == 1;
    EXPECT_TRUE (subMenuFound);
    EXPECT_EQ (box.getItemText (32), "33 INLEADS");
    for (int i = 0; i < box.getNumItems(); ++i)
        EXPECT_LE (box.getItemText (i).length(), presets::longestName + 3) << i;

    editor->choose (33);
    EXPECT_EQ (processor.presetFile(), inLeads);
    EXPECT_FLOAT_EQ (plain (processor, "mix"), 0.8f);

    // The name asked for is as short as a saved one.
    editor->askToSavePreset();
    editor->dialog.name.clear();
    editor->dialog.name.insertTextAtCaret (huge); // as typed or pasted
    EXPECT_EQ (editor->dialog.name.getText().length(), presets::longestName);
    editor->dialog.secondary.onClick();

    // A preset added to a sub-folder shows within a second.
    writePresetFile (folder.getChildFile ("Leads/Second.vstpreset"), "Second", 0.2f);
    for (int tick = 0; tick < 1000 / VornelEditor::timerIntervalMs + 1; ++tick)
        editor->timerCallback();
    EXPECT_EQ (box.getNumItems(), 34);
}

TEST_F (PresetPanel, AForeignPresetsClassFieldIsShownWithItsControlCharactersEscaped)
{
    // Another plug-in's preset whose class field would drive a terminal, and here the panel's text.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto foreign = presets::write (state, "Foreign");
    const char hostile[] = "\x1b]0;owned\x07\x1b[2J\n\r\x7f";
    std::memset (static_cast<char*> (foreign.getData()) + 8, 'A', 32);
    std::memcpy (static_cast<char*> (foreign.getData()) + 8, hostile, sizeof (hostile) - 1);
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Foreign.vstpreset").replaceWithData (foreign.getData(), foreign.getSize()));
    open();

    editor->choose (31);
    ASSERT_TRUE (editor->dialog.isAsking());
    const auto told = editor->dialog.question();
    EXPECT_TRUE (told.contains ("another plug-in (class \\x1b]0;OWNED\\x07\\x1b[2J\\x0a\\x0d\\x7f")) << told;
    for (auto p = told.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        EXPECT_FALSE (c < 0x20 || (c >= 0x7f && c < 0xa0)) << "a control character " << (int) c << " in " << told;
    }
    answer();
}

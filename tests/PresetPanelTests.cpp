// The panel's user presets, A/B and undo: the readout's list, the questions asked on the panel,
// what a bad preset file says, and the keys.

#include "TestHelpers.h"

#include "editor/PluginEditor.h"
#include "processor/PresetFile.h"
#include "processor/UserPresets.h"

#include <cstring>

using testing_support::allPlainValues;
using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;
namespace presets = orvalis::presets;

namespace
{
struct PresetPanel : ::testing::Test
{
    const juce::File folder = presets::userFolder();
    VornelProcessor processor;
    std::unique_ptr<VornelEditor> editor;

    PresetPanel()
    {
        // The tests' own home: never the user's presets.
        EXPECT_TRUE (folder.isAChildOf (juce::File::getSpecialLocation (juce::File::userHomeDirectory)));
        folder.deleteRecursively();
    }
    ~PresetPanel() override
    {
        editor.reset();
        folder.deleteRecursively();
    }

    void saveAs (const juce::String& name, int program, float mix)
    {
        VornelProcessor source;
        source.setCurrentProgram (program);
        setPlain (source, "mix", mix);
        juce::String why;
        ASSERT_TRUE (source.savePreset (name, why)) << why;
    }

    void open() { editor = std::make_unique<VornelEditor> (processor); }

    [[nodiscard]] juce::StringArray menuItems()
    {
        juce::StringArray items;
        const auto menu = editor->panelMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (it.getItem().itemID != 0)
                items.add (it.getItem().text + (it.getItem().isEnabled ? "" : " (off)"));
        return items;
    }

    /** The dialog's first button, as a click on it would. */
    void answer() { editor->dialog.primary.onClick(); }
};

/** A turn of a control on the panel: press, a move, release. */
void turn (VornelProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameter (processor, id);
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    p.endChangeGesture();
}
} // namespace

TEST_F (PresetPanel, TheReadoutStepsThroughTheFactoryProgramsThenTheUserPresets)
{
    saveAs ("Night Swirl", 12, 0.37f);
    saveAs ("A/B wide", 3, 0.8f);
    open();

    auto& box = editor->programBox;
    ASSERT_EQ (box.getNumItems(), 32);
    EXPECT_EQ (box.getItemText (30), "31 A/B WIDE");
    EXPECT_EQ (box.getItemId (31), 32);

    box.setSelectedId (32, juce::sendNotificationSync); // picked from the readout's list
    EXPECT_EQ (processor.presetName(), "Night Swirl");
    EXPECT_FLOAT_EQ (plain (processor, "mix"), 0.37f);
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    EXPECT_EQ (box.getSelectedId(), 32);

    editor->nextButton.onClick(); // past the last preset: the first program
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_TRUE (processor.presetName().isEmpty());
    editor->prevButton.onClick();
    EXPECT_EQ (box.getSelectedId(), 32);
    editor->prevButton.onClick();
    EXPECT_EQ (processor.presetName(), "A/B wide");

    // Each pick was a step.
    processor.undo();
    EXPECT_EQ (processor.presetName(), "Night Swirl");
    editor->timerCallback();
    EXPECT_EQ (box.getSelectedId(), 32);
}

TEST_F (PresetPanel, SavingAsksForANameOnThePanelAndBeforeReplacingOne)
{
    open();
    processor.selectProgram (8);
    turn (processor, "mix", 0.61f);

    editor->askToSavePreset();
    ASSERT_TRUE (editor->dialog.isAsking());
    EXPECT_TRUE (editor->dialog.name.isVisible());
    editor->dialog.name.setText ("   ");
    answer(); // no name: it keeps asking
    EXPECT_TRUE (editor->dialog.isAsking());
    EXPECT_FALSE (folder.exists());

    editor->dialog.name.setText ("Wet/Dry: CON?");
    answer();
    EXPECT_FALSE (editor->dialog.isAsking());
    const auto file = folder.getChildFile ("Wet_Dry_ CON_.vstpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.presetName(), "Wet/Dry: CON?");
    EXPECT_EQ (editor->programBox.getSelectedId(), VornelEditor::firstPresetId);
    {
        // Another instance loads the same sound from it, and knows it by the name as typed.
        VornelProcessor other;
        juce::String why;
        ASSERT_TRUE (other.loadPreset (file, why)) << why;
        EXPECT_EQ (allPlainValues (other), allPlainValues (processor));
        EXPECT_EQ (other.getCurrentProgram(), 8);
        EXPECT_EQ (other.presetName(), "Wet/Dry: CON?");
    }

    // The same name again: asked first, and only a yes replaces it.
    turn (processor, "mix", 0.2f);
    const auto firstSave = file.getLastModificationTime();
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    editor->askToSavePreset();
    EXPECT_EQ (editor->dialog.name.getText(), "Wet/Dry: CON?");
    answer();
    ASSERT_TRUE (editor->dialog.isAsking());
    EXPECT_TRUE (editor->dialog.question().contains ("Replace"));
    editor->dialog.secondary.onClick();
    juce::MemoryBlock kept;
    file.loadFileAsData (kept);
    EXPECT_EQ (kept, before);

    editor->askToSavePreset();
    answer();
    answer();
    juce::String why;
    const auto saved = presets::load (file, why);
    ASSERT_TRUE (saved.has_value()) << why << firstSave.toString (true, true);
    VornelProcessor check;
    ASSERT_TRUE (check.restoreState (saved->state.getData(), (int) saved->state.getSize()));
    EXPECT_FLOAT_EQ (plain (check, "mix"), 0.2f);
    EXPECT_EQ (presets::list (folder).size(), 1u);
}

TEST_F (PresetPanel, APresetThatCannotBeLoadedOrSavedSaysWhyAndChangesNothing)
{
    saveAs ("Good", 2, 0.3f);
    ASSERT_TRUE (folder.getChildFile ("Broken.vstpreset").replaceWithText ("VST3 and no more"));
    open();
    setPlain (processor, "a_depth", 0.2f);
    const auto values = allPlainValues (processor);

    ASSERT_EQ (editor->programBox.getItemText (30), "31 BROKEN");
    editor->choose (31);
    ASSERT_TRUE (editor->dialog.isAsking());
    EXPECT_TRUE (editor->dialog.question().contains ("cannot be loaded")) << editor->dialog.question();
    EXPECT_TRUE (editor->dialog.question().contains ("cut short")) << editor->dialog.question();
    EXPECT_EQ (allPlainValues (processor), values);
    answer();
    EXPECT_FALSE (editor->dialog.isAsking());

    // Gone behind the panel's back: said, and the list follows.
    folder.getChildFile ("Good.vstpreset").deleteFile();
    editor->choose (32);
    EXPECT_TRUE (editor->dialog.question().contains ("no such file")) << editor->dialog.question();
    EXPECT_EQ (editor->programBox.getNumItems(), 31);
    EXPECT_EQ (allPlainValues (processor), values);
    answer();

    // A file where the folder should be.
    folder.deleteRecursively();
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    editor->askToSavePreset();
    editor->dialog.name.setText ("Anything");
    answer();
    EXPECT_TRUE (editor->dialog.question().contains ("was not saved")) << editor->dialog.question();
    EXPECT_TRUE (processor.presetName().isEmpty());
    ASSERT_TRUE (folder.deleteFile());
}

TEST_F (PresetPanel, RenameAndDeleteAskOnThePanelAndTheMenuOffersThemForAPreset)
{
    saveAs ("First", 4, 0.5f);
    open();
    EXPECT_TRUE (menuItems().contains ("Rename... (off)"));
    editor->choose (31);
    const auto items = menuItems();
    for (const auto* expected : { "Save preset...", "Rename...", "Delete", "Open presets folder",
                                  "Compare: switch to B", "Compare: copy A to B", "Undo Preset First" })
        EXPECT_TRUE (items.contains (expected)) << expected << " in " << items.joinIntoString (", ");

    editor->askToRenamePreset();
    editor->dialog.name.setText ("Second: final");
    answer();
    EXPECT_FALSE (folder.getChildFile ("First.vstpreset").exists());
    EXPECT_TRUE (folder.getChildFile ("Second_ final.vstpreset").existsAsFile());
    EXPECT_EQ (processor.presetName(), "Second: final");
    EXPECT_EQ (editor->programBox.getItemText (30), "31 SECOND: FINAL");

    editor->askToDeletePreset();
    EXPECT_TRUE (editor->dialog.question().contains ("Delete"));
    answer();
    EXPECT_EQ (presets::list (folder).size(), 0u);
    EXPECT_EQ (editor->programBox.getNumItems(), 30);
    EXPECT_EQ (editor->programBox.getSelectedId(), 5) << "the sound stays; the readout shows its program";
}

TEST_F (PresetPanel, TheKeysUndoAndRedoAndAPresetSavedElsewhereShowsUp)
{
    open();
    const auto start = allPlainValues (processor);
    turn (processor, "mix", 0.25f);
    processor.switchSlot();
    turn (processor, "colour", 0.5f);
    const auto end = allPlainValues (processor);

    const auto command = juce::ModifierKeys::commandModifier;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (allPlainValues (processor), start);
    EXPECT_EQ (processor.activeSlot(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (allPlainValues (processor), end);
    EXPECT_EQ (processor.activeSlot(), 1);
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z')));

    // Another instance, or a host, saves into the folder: the open list follows within a second.
    saveAs ("From elsewhere", 6, 0.1f);
    for (int tick = 0; tick < 1000 / VornelEditor::timerIntervalMs + 1; ++tick)
        editor->timerCallback();
    EXPECT_EQ (editor->programBox.getNumItems(), 31);
}

TEST_F (PresetPanel, TheCompareButtonsSwitchAndCopyTheSlots)
{
    open();
    EXPECT_TRUE (editor->slotA.getToggleState());
    EXPECT_FALSE (editor->slotB.getToggleState());
    // Everything on the panel: the sections' controls and what lies on the panel itself (the lamps).
    std::vector<juce::Component*> controls;
    for (auto* onPanel : editor->panel.getChildren())
    {
        const auto isSection =
            onPanel == &editor->sectionA || onPanel == &editor->sectionB || onPanel == &editor->globalControls;
        if (! isSection && onPanel != &editor->dialog)
            controls.push_back (onPanel);
    }
    for (auto* section : { &editor->sectionA, &editor->sectionB, &editor->globalControls })
        for (auto* control : section->getChildren())
            controls.push_back (control);
    for (juce::TextButton* button :
         { static_cast<juce::TextButton*> (&editor->slotA), static_cast<juce::TextButton*> (&editor->slotB),
           static_cast<juce::TextButton*> (&editor->copySlot) })
    {
        EXPECT_TRUE (button->isVisible());
        EXPECT_TRUE (editor->globalControls.isParentOf (button));
        // Clear of every other control on the panel.
        for (auto* other : controls)
        {
            if (other != button && other->isVisible())
            {
                EXPECT_FALSE (button->getBounds().intersects (other->getBounds())) << button->getButtonText();
            }
        }
    }

    turn (processor, "mix", 0.2f);
    const auto a = allPlainValues (processor);
    editor->slotA.onClick(); // the slot in use: nothing happens
    EXPECT_EQ (processor.activeSlot(), 0);
    editor->slotB.onClick();
    EXPECT_EQ (processor.activeSlot(), 1);
    EXPECT_TRUE (editor->slotB.getToggleState());
    turn (processor, "mix", 0.9f);
    editor->slotA.onClick();
    EXPECT_EQ (allPlainValues (processor), a);

    // Copy A into B, then B is A.
    editor->copySlot.onClick();
    editor->slotB.onClick();
    EXPECT_EQ (allPlainValues (processor), a);

    // A switch made elsewhere (an undo) shows at the next tick.
    processor.undo();
    editor->timerCallback();
    EXPECT_EQ (editor->slotA.getToggleState(), processor.activeSlot() == 0);
}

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

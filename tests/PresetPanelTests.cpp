// The panel's user presets, A/B and undo: the readout's list, the questions asked on the panel,
// what a bad preset file says, and the keys.

#include "PresetPanel.h"

using namespace preset_panel;
using testing_support::allPlainValues;
using testing_support::parameter;
using testing_support::plain;
using testing_support::setPlain;
namespace presets = orvalis::presets;

namespace
{
/** A turn of a control on the panel: press, a move, release. */
void turn (VornelProcessor& processor, const char* id, float plainValue)
{
    auto& p = parameter (processor, id);
    // The gesture makes the move one step for undo, whatever happens between its two ends. The
    // host-facing setter takes 0 to 1, hence the conversion from the plain value.
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    p.endChangeGesture();
}
} // namespace

TEST_F (PresetPanel, TheReadoutStepsThroughTheFactoryProgramsThenTheUserPresets)
{
    // Saved in the reverse of the list's order, so the positions below show that the list sorts by
    // name and not by time of saving.
    saveAs ("Night Swirl", 12, 0.37f);
    saveAs ("A/B wide", 3, 0.8f);
    open();

    auto& box = editor->programBox;
    // 30 factory programs and the 2 presets. Item IDs are the index plus one, as 0 means no
    // selection in a combo box: "A/B wide" has index 30 and ID 31, "Night Swirl" index 31 and ID
    // 32.
    ASSERT_EQ (box.getNumItems(), 32);
    EXPECT_EQ (box.getItemText (30), "31 A/B WIDE");
    EXPECT_EQ (box.getItemId (31), 32);

    // The synchronous notification runs the box's change handler before this call returns, so the
    // processor can be checked on the next line.
    box.setSelectedId (32, juce::sendNotificationSync); // picked from the readout's list
    EXPECT_EQ (processor.presetName(), "Night Swirl");
    EXPECT_FLOAT_EQ (plain (processor, "mix"), 0.37f);
    // The preset brings back the program it was saved from, not its own place in the list.
    EXPECT_EQ (processor.getCurrentProgram(), 12);
    EXPECT_EQ (box.getSelectedId(), 32);

    editor->nextButton.onClick(); // past the last preset: the first program
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_TRUE (processor.presetName().isEmpty());
    // Stepping back from the first program wraps round to the last preset, the mirror of the step
    // above.
    editor->prevButton.onClick();
    EXPECT_EQ (box.getSelectedId(), 32);
    editor->prevButton.onClick();
    EXPECT_EQ (processor.presetName(), "A/B wide");

    // Each pick was a step.
    processor.undo();
    // The last pick went from "Night Swirl" to "A/B wide", so a single undo lands on the former,
    // name included.
    EXPECT_EQ (processor.presetName(), "Night Swirl");
    // The undo went straight to the processor, so the readout catches up at the editor's next
    // tick, which is called by hand here.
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
    // Spaces alone count as no name. The dialog stays open and not even the folder is created.
    editor->dialog.name.setText ("   ");
    answer(); // no name: it keeps asking
    EXPECT_TRUE (editor->dialog.isAsking());
    EXPECT_FALSE (folder.exists());

    editor->dialog.name.setText ("Wet/Dry: CON?");
    answer();
    EXPECT_FALSE (editor->dialog.isAsking());
    // The slash, the colon and the question mark each become an underscore in the file name, while
    // the name as typed is kept inside the file.
    const auto file = folder.getChildFile ("Wet_Dry_ CON_.vstpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (processor.presetName(), "Wet/Dry: CON?");
    // The only preset in the folder takes the first ID after the factory programs.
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
    // The file's bytes are kept so that a refused replacement can be told from one that rewrote
    // the file.
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    editor->askToSavePreset();
    // The dialog opens with the current preset's name filled in, so answering it unchanged leads
    // straight to the question about replacing.
    EXPECT_EQ (editor->dialog.name.getText(), "Wet/Dry: CON?");
    answer();
    ASSERT_TRUE (editor->dialog.isAsking());
    EXPECT_TRUE (editor->dialog.question().contains ("Replace"));
    editor->dialog.secondary.onClick();
    juce::MemoryBlock kept;
    file.loadFileAsData (kept);
    EXPECT_EQ (kept, before);

    editor->askToSavePreset();
    // The first answer accepts the name offered, the second says yes to replacing the file.
    answer();
    answer();
    juce::String why;
    const auto saved = presets::load (file, why);
    ASSERT_TRUE (saved.has_value()) << why << firstSave.toString (true, true);
    // A fresh processor shows what the file holds, apart from what the panel's own processor
    // already has.
    VornelProcessor check;
    ASSERT_TRUE (check.restoreState (saved->state.getData(), (int) saved->state.getSize()));
    EXPECT_FLOAT_EQ (plain (check, "mix"), 0.2f);
    // Replaced, not saved beside the first one.
    EXPECT_EQ (presets::list (folder).size(), 1u);
}

TEST_F (PresetPanel, APresetThatCannotBeLoadedOrSavedSaysWhyAndChangesNothing)
{
    saveAs ("Good", 2, 0.3f);
    // The text has the right first four bytes but ends long before the header does, so the reason
    // is "cut short" and not that it is no preset at all.
    ASSERT_TRUE (folder.getChildFile ("Broken.vstpreset").replaceWithText ("VST3 and no more"));
    open();
    // A control is moved first, so that a failed load that reset the sound would show in the
    // values.
    setPlain (processor, "a_depth", 0.2f);
    const auto values = allPlainValues (processor);

    // No name can be read from the damaged file, so it is listed by its file name. It sorts before
    // "Good", which gives it ID 31 and "Good" ID 32.
    ASSERT_EQ (editor->programBox.getItemText (30), "31 BROKEN");
    editor->choose (31);
    ASSERT_TRUE (editor->dialog.isAsking());
    EXPECT_TRUE (editor->dialog.question().contains ("cannot be loaded")) << editor->dialog.question();
    EXPECT_TRUE (editor->dialog.question().contains ("cut short")) << editor->dialog.question();
    EXPECT_EQ (allPlainValues (processor), values);
    // On a message, the first button just closes it.
    answer();
    EXPECT_FALSE (editor->dialog.isAsking());

    // Gone behind the panel's back: said, and the list follows.
    folder.getChildFile ("Good.vstpreset").deleteFile();
    editor->choose (32);
    EXPECT_TRUE (editor->dialog.question().contains ("no such file")) << editor->dialog.question();
    // The failed load read the folder again: 30 programs and "Broken" remain.
    EXPECT_EQ (editor->programBox.getNumItems(), 31);
    EXPECT_EQ (allPlainValues (processor), values);
    answer();

    // A file where the folder should be.
    folder.deleteRecursively();
    // With a plain file at the folder's path, the folder cannot be created and the save has to
    // fail.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    editor->askToSavePreset();
    editor->dialog.name.setText ("Anything");
    answer();
    EXPECT_TRUE (editor->dialog.question().contains ("was not saved")) << editor->dialog.question();
    // A save that failed must not leave the sound carrying the new name.
    EXPECT_TRUE (processor.presetName().isEmpty());
    ASSERT_TRUE (folder.deleteFile());
}

TEST_F (PresetPanel, RenameAndDeleteAskOnThePanelAndTheMenuOffersThemForAPreset)
{
    saveAs ("First", 4, 0.5f);
    open();
    // With a factory program loaded there is no file to rename, so the entry is shown but
    // disabled.
    EXPECT_TRUE (menuItems().contains ("Rename... (off)"));
    editor->choose (31);
    // Read again after the pick, because the menu depends on the preset loaded and on the last
    // step, which it names in its undo entry.
    const auto items = menuItems();
    for (const auto* expected : { "Save preset...", "Rename...", "Delete", "Open presets folder",
                                  "Compare: switch to B", "Compare: copy A to B", "Undo Preset First" })
        EXPECT_TRUE (items.contains (expected)) << expected << " in " << items.joinIntoString (", ");

    editor->askToRenamePreset();
    editor->dialog.name.setText ("Second: final");
    answer();
    EXPECT_FALSE (folder.getChildFile ("First.vstpreset").exists());
    EXPECT_TRUE (folder.getChildFile ("Second_ final.vstpreset").existsAsFile());
    // The loaded preset follows its file to the new name, so a later save or delete from the panel
    // means the renamed one.
    EXPECT_EQ (processor.presetName(), "Second: final");
    EXPECT_EQ (editor->programBox.getItemText (30), "31 SECOND: FINAL");

    editor->askToDeletePreset();
    EXPECT_TRUE (editor->dialog.question().contains ("Delete"));
    answer();
    EXPECT_EQ (presets::list (folder).size(), 0u);
    EXPECT_EQ (editor->programBox.getNumItems(), 30);
    // The preset was saved from program 4, counted from 0, which is item ID 5.
    EXPECT_EQ (editor->programBox.getSelectedId(), 5) << "the sound stays; the readout shows its program";
}

TEST_F (PresetPanel, TheKeysUndoAndRedoAndAPresetSavedElsewhereShowsUp)
{
    open();
    const auto start = allPlainValues (processor);
    turn (processor, "mix", 0.25f);
    // Switching slots is a step of its own, so the history holds three: a turn in A, the switch, a
    // turn in B.
    processor.switchSlot();
    turn (processor, "colour", 0.5f);
    const auto end = allPlainValues (processor);

    // Command on a Mac, Ctrl elsewhere.
    const auto command = juce::ModifierKeys::commandModifier;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (allPlainValues (processor), start);
    EXPECT_EQ (processor.activeSlot(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (allPlainValues (processor), end);
    EXPECT_EQ (processor.activeSlot(), 1);
    // Without the modifier the key is not taken, so it stays free for others to handle.
    EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('z')));

    // Another instance, or a host, saves into the folder: the open list follows within a second.
    saveAs ("From elsewhere", 6, 0.1f);
    // The division rounds down, so one tick is added to cover at least a full second.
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
        // The sections are containers, one of them the parent of the buttons under test, so their
        // children are collected below in their place. The dialog is no neighbour of the buttons
        // either.
        const auto isSection =
            onPanel == &editor->sectionA || onPanel == &editor->sectionB || onPanel == &editor->globalControls;
        if (! isSection && onPanel != &editor->dialog)
            controls.push_back (onPanel);
    }
    for (auto* section : { &editor->sectionA, &editor->sectionB, &editor->globalControls })
        for (auto* control : section->getChildren())
            controls.push_back (control);
    // The casts give the three pointers one type, which the braced list needs.
    for (juce::TextButton* button :
         { static_cast<juce::TextButton*> (&editor->slotA), static_cast<juce::TextButton*> (&editor->slotB),
           static_cast<juce::TextButton*> (&editor->copySlot) })
    {
        EXPECT_TRUE (button->isVisible());
        EXPECT_TRUE (editor->globalControls.isParentOf (button));
        // Clear of every other control on the panel.
        for (auto* other : controls)
        {
            // The button is itself among the controls collected, and a hidden control may share a
            // visible one's place.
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
    // Changes B alone, so going back to A has to bring the earlier values back untouched.
    turn (processor, "mix", 0.9f);
    editor->slotA.onClick();
    EXPECT_EQ (allPlainValues (processor), a);

    // Copy A into B, then B is A.
    editor->copySlot.onClick();
    // B held 0.9 for the mix before the copy, so equal values here can come only from A.
    editor->slotB.onClick();
    EXPECT_EQ (allPlainValues (processor), a);

    // A switch made elsewhere (an undo) shows at the next tick.
    processor.undo();
    editor->timerCallback();
    // Compared with the processor's own slot, so the check holds whichever slot the undo lands in.
    EXPECT_EQ (editor->slotA.getToggleState(), processor.activeSlot() == 0);
}

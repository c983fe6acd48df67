// The panel's menu, the readout's list of programs and presets, and the preset dialogs.

#include "PluginEditor.h"

#include "processor/PrintableText.h"

#include <cmath>

void VornelEditor::Panel::mouseDown (const juce::MouseEvent& e)
{
    editor.grabKeyboardFocus(); // for undo and redo
    if (e.mods.isPopupMenu())
    {
        // Brought up to date before the menu is built, since Rename and Delete depend on the
        // current preset being in the list.
        editor.refreshPresetsIfChanged();
        editor.showPanelMenu (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition());
    }
}

// Returns at once, while the menu is still open. The flag stays set until the callback, which also
// runs when the menu is dismissed without a choice; by then the editor may be gone, hence the
// SafePointer.
void VornelEditor::showPanelMenu (const juce::PopupMenu::Options& options)
{
    panelMenuShowing = true;
    panelMenu().showMenuAsync (options, [safe = juce::Component::SafePointer (this)] (int) {
        if (safe != nullptr)
            safe->panelMenuShowing = false;
    });
}

// Built afresh for each showing, so names, ticks and enabled items match the processor at that
// moment.
juce::PopupMenu VornelEditor::panelMenu()
{
    juce::PopupMenu menu;
    // Wraps a step that takes the editor into an action without arguments, which does nothing if
    // the editor was deleted while the menu was open.
    const auto later = [safe = juce::Component::SafePointer (this)] (auto step) {
        return [safe, step] {
            if (safe != nullptr)
                step (*safe);
        };
    };

    const auto undoName = processorRef.undoName(), redoName = processorRef.redoName();
    juce::PopupMenu::Item undo (undoName.isEmpty() ? "Undo" : "Undo " + undoName);
    undo.setEnabled (processorRef.canUndo()).setAction (later ([] (VornelEditor& e) { e.stepThroughHistory (true); }));
    // Only text beside the item; the key itself is handled in VornelEditor::keyPressed.
    undo.shortcutKeyDescription = "Ctrl+Z";
    menu.addItem (undo);
    juce::PopupMenu::Item redo (redoName.isEmpty() ? "Redo" : "Redo " + redoName);
    redo.setEnabled (processorRef.canRedo()).setAction (later ([] (VornelEditor& e) { e.stepThroughHistory (false); }));
    redo.shortcutKeyDescription = "Ctrl+Shift+Z";
    menu.addItem (redo);

    menu.addSeparator();
    // Slot 0 is A, and any other index is treated as B.
    const bool onA = processorRef.activeSlot() == 0;
    menu.addItem (onA ? "Compare: switch to B" : "Compare: switch to A", later ([] (VornelEditor& e) {
                      e.processorRef.switchSlot();
                      e.showCurrent();
                  }));
    menu.addItem (onA ? "Compare: copy A to B" : "Compare: copy B to A",
                  later ([] (VornelEditor& e) { e.processorRef.copyToOtherSlot(); }));

    menu.addSeparator();
    // Only user presets are files that can be renamed or deleted; for a program of the processor
    // both items are greyed out.
    const bool onPreset = currentPreset().has_value();
    menu.addItem ("Save preset...", later ([] (VornelEditor& e) { e.askToSavePreset(); }));
    menu.addItem ("Rename...", onPreset, false, later ([] (VornelEditor& e) { e.askToRenamePreset(); }));
    menu.addItem ("Delete", onPreset, false, later ([] (VornelEditor& e) { e.askToDeletePreset(); }));
    menu.addItem ("Open presets folder", [] {
        const auto folder = orvalis::presets::userFolder();
        // Succeeds too when the folder already exists, so it is opened unless it could not be
        // made. This action does not touch the editor and needs no SafePointer.
        if (folder.createDirectory())
            folder.startAsProcess();
    });

    menu.addSeparator();
    menu.addSectionHeader ("Panel size");
    // The tick allows half a percent, because the panel's size is rounded to whole pixels: a zoom
    // of 1.003 still ticks 100 %, while 1.01 ticks nothing there.
    for (const auto zoom : PanelZoom::listed)
        menu.addItem (juce::String (juce::roundToInt (zoom * 100.0f)) + " %", true,
                      std::abs (getZoom() - zoom) < 0.005f, [safe = juce::Component::SafePointer (this), zoom] {
                          if (safe != nullptr)
                              safe->setZoom (zoom);
                      });

    menu.addSeparator();
    menu.addItem ("Clean colour (oversampled, adds latency)", true, processorRef.isCleanColour(),
                  [safe = juce::Component::SafePointer (this)] {
                      // Reads the setting again when chosen rather than using the value from when
                      // the menu was built.
                      if (safe != nullptr)
                          safe->processorRef.selectCleanColour (! safe->processorRef.isCleanColour());
                  });
    return menu;
}

//==============================================================================
juce::String VornelEditor::entryName (int id) const
{
    // Ids start at 1 because 0 means no selection in a combo box, so id 1 is program 0.
    if (id >= 1 && id < firstPresetId)
        return processorRef.getProgramName (id - 1);
    // For an id below firstPresetId the cast wraps to a huge number; the id test beside it keeps
    // that index from being used.
    if (const auto index = (size_t) (id - firstPresetId); id >= firstPresetId && index < userPresets.size())
        return userPresets[index].name;
    return "No program";
}

// Steps through programs and presets as one ring. This relies on the preset ids following straight
// on from the last program's id.
void VornelEditor::stepProgram (int delta)
{
    refreshPresetsIfChanged();
    const auto count = processorRef.getNumPrograms() + (int) userPresets.size();
    const auto id = currentId();
    // With no valid entry the processor's raw index is the starting point. Given 12 programs and 3
    // presets, +1 from position 14 gives (15 + 14 + 1) % 15 + 1 = 1, and -1 from position 0 gives
    // 15.
    const auto at = id > 0 ? id - 1 : processorRef.getCurrentProgram();
    // Modulo of a non-negative sum, so a restored index outside the list still lands inside it.
    choose ((count + at % count + delta) % count + 1);
}

void VornelEditor::refreshPresetsIfChanged()
{
    // A look at each folder's change time, not a listing: a folder of thousands lists in half a
    // second, which an arrow key must not wait for.
    const auto changed = std::any_of (presetFolders.begin(), presetFolders.end(), [] (const auto& folder) {
        // Any difference counts, not just a later time, so a clock that was set back is noticed
        // too.
        return orvalis::presets::lastChange (folder.first) != folder.second;
    });
    // Before the first listing there are no folders to compare, so an empty list has to force one.
    if (changed || presetFolders.empty())
        refreshPresets();
}

// Lists the presets, notes the folders' change times and rebuilds the readout. Preset ids are
// positions in this list, so an id from before a refresh may mean another preset afterwards; hold
// on to an Entry or its file instead.
void VornelEditor::refreshPresets()
{
    std::vector<juce::File> folders;
    userPresets = orvalis::presets::list (orvalis::presets::userFolder(), &folders);
    presetFolders.clear();
    // The user folder is recorded even if it holds no presets, so that the first one to arrive is
    // noticed.
    presetFolders.emplace_back (orvalis::presets::userFolder(),
                                orvalis::presets::lastChange (orvalis::presets::userFolder()));
    for (const auto& folder : folders)
        presetFolders.emplace_back (folder, orvalis::presets::lastChange (folder));

    // No notification, or emptying the box would count as a choice.
    programBox.clear (juce::dontSendNotification);
    for (int i = 0; i < processorRef.getNumPrograms(); ++i)
        programBox.addItem (
            juce::String (i + 1).paddedLeft ('0', 2) + " " + processorRef.getProgramName (i).toUpperCase(), i + 1);
    if (! userPresets.empty())
        programBox.addSectionHeading ("User presets");
    // The folder's own presets, then a sub-menu for each sub-folder, as VST3 browsers show categories.
    juce::PopupMenu category;
    juce::String categoryName;
    // Adds the sub-menu gathered so far and starts an empty one. On the first call there is no
    // category name yet and nothing is added.
    const auto endCategory = [&] {
        if (categoryName.isNotEmpty())
            programBox.getRootMenu()->addSubMenu (orvalis::presets::inCapitals (categoryName), category);
        category = {};
    };
    for (size_t i = 0; i < userPresets.size(); ++i)
    {
        const auto& entry = userPresets[i];
        // The position can be had back by subtracting firstPresetId, as currentPreset, entryName
        // and choose do.
        const auto id = firstPresetId + (int) i;
        const auto text = juce::String (id) + " " + orvalis::presets::inCapitals (entry.name);
        if (entry.category.isEmpty())
        {
            programBox.addItem (text, id);
            continue;
        }
        // A change of name closes the sub-menu, so the presets of a category must be next to each
        // other in the list; split up, they would make two sub-menus of the same name.
        if (entry.category != categoryName)
        {
            endCategory();
            categoryName = entry.category;
        }
        category.addItem (id, text);
    }
    // The last category has no successor to close it.
    endCategory();
    // Clearing the box dropped its selection; this puts it back.
    showCurrent();
}

// Hands out a copy, so callers can keep it across a refresh. The index is in range because
// currentId took it from this same list.
std::optional<orvalis::presets::Entry> VornelEditor::currentPreset() const
{
    const auto id = currentId();
    return id >= firstPresetId ? std::optional (userPresets[(size_t) (id - firstPresetId)]) : std::nullopt;
}

// Works out the entry from what the processor holds, not from the readout, and returns 0 when
// there is none.
int VornelEditor::currentId() const
{
    // By its file: two presets may share a name. A state from a version that kept only the
    // name finds its preset by that.
    if (const auto file = processorRef.presetFile(); file != juce::File())
    {
        for (size_t i = 0; i < userPresets.size(); ++i)
            if (userPresets[i].file == file)
                return firstPresetId + (int) i;
    }
    else if (const auto name = processorRef.presetName().trim(); name.isNotEmpty())
    {
        for (size_t i = 0; i < userPresets.size(); ++i)
            if (orvalis::presets::isSameName (userPresets[i].name, name))
                return firstPresetId + (int) i;
    }
    // Also reached when the preset's file or name is not in the list, for example after its file
    // was deleted elsewhere; the readout then shows the program.
    const auto program = processorRef.getCurrentProgram();
    return program >= 0 && program < processorRef.getNumPrograms() ? program + 1 : 0;
}

// Brings the readout and the slot keys into line with the processor. Call it after anything that
// may change the program, the preset or the slot.
void VornelEditor::showCurrent()
{
    // A state from a version that knew presets by name alone: from now on, by the file found.
    if (processorRef.presetFile() == juce::File())
        if (const auto found = currentPreset())
            processorRef.setPreset (found->file, found->name);

    // Silent, since showing an entry must not load it again.
    if (programBox.getSelectedId() != currentId())
        programBox.setSelectedId (currentId(), juce::dontSendNotification);
    shownId = programBox.getSelectedId();
    programBox.repaint();
    showSlot();
}

void VornelEditor::showSlot()
{
    const bool onA = processorRef.activeSlot() == 0;
    // Both lamps are set from the one active slot, so exactly one is lit; without a notification
    // this does not act as a click.
    slotA.setToggleState (onA, juce::dontSendNotification);
    slotB.setToggleState (! onA, juce::dontSendNotification);
    copySlot.setTooltip (onA ? "Copies slot A into slot B" : "Copies slot B into slot A");
    // The event is sent only when the title really changes, since this runs on each showCurrent
    // and would otherwise repeat itself to a screen reader.
    if (const juce::String title = onA ? "Copy A to B" : "Copy B to A"; copySlot.getTitle() != title)
    {
        copySlot.setTitle (title);
        // There may be no handler, for instance while the button is not in a window.
        if (auto* handler = copySlot.getAccessibilityHandler())
            handler->notifyAccessibilityEvent (juce::AccessibilityEvent::titleChanged);
    }
}

// Loads the program or preset with this id. An id that fits neither range loads nothing and only
// refreshes the readout.
void VornelEditor::choose (int id)
{
    // A screen reader reads the focused readout's new entry itself; from anywhere else it is said.
    const auto say = [this, id] {
        // Checking currentId keeps an entry from being announced if the processor did not end up
        // on it.
        if (! programBox.hasKeyboardFocus (true) && currentId() == id)
            announce (entryName (id));
    };

    if (id >= 1 && id < firstPresetId)
    {
        processorRef.selectProgram (id - 1);
        say();
    }
    else if (const auto index = (size_t) (id - firstPresetId); id >= firstPresetId && index < userPresets.size())
    {
        const auto preset = userPresets[index];
        juce::String why;
        if (! processorRef.loadPreset (preset.file, why))
        {
            dialog.tell (orvalis::printable ("\"" + preset.name + "\" cannot be loaded: " + why + "."));
            refreshPresets(); // it may have gone behind the panel's back
        }
        else
            say();
    }
    // Needed after a failure too: the readout may already show the entry picked, and this returns
    // it to what is loaded.
    showCurrent();
}

// Finds the preset that saving or renaming to this name would replace. The preset in `except` is
// left out, so one being renamed does not clash with itself.
std::optional<orvalis::presets::Entry> VornelEditor::replacedBy (const juce::File& folder, const juce::String& name,
                                                                 const juce::File& except) const
{
    auto others = userPresets;
    // remove_if only moves the kept entries to the front; erase then cuts off the rest. Both work
    // on a copy, and userPresets stays as it is.
    others.erase (std::remove_if (others.begin(), others.end(),
                                  [&except] (const orvalis::presets::Entry& e) { return e.file == except; }),
                  others.end());
    return orvalis::presets::replacedBy (others, folder, name);
}

// Asks in up to two steps, first for the name and then, if a preset has it, whether to replace
// that one. Each answer arrives later, so each callback checks that the editor still exists.
void VornelEditor::askToSavePreset()
{
    const auto current = currentPreset();
    dialog.askName ("Save the sound as a preset, named:", current.has_value() ? current->name : juce::String(), "Save",
                    [safe = juce::Component::SafePointer (this)] (const juce::String& name) {
                        if (safe == nullptr)
                            return;
                        // The folder may have changed while the name was being typed.
                        safe->refreshPresets();
                        // The loaded preset's own name replaces it wherever it lies; any other
                        // is saved in the folder itself.
                        auto replaced = safe->currentPreset();
                        // With "Glow" loaded from a sub-folder, saving as "Glow" offers to replace
                        // that file, while "Glow 2" is compared only with presets in the user
                        // folder.
                        if (! replaced.has_value() || ! orvalis::presets::isSameName (replaced->name, name))
                            replaced = safe->replacedBy (orvalis::presets::userFolder(), name, {});
                        if (replaced.has_value())
                            safe->dialog.confirm ("A preset \"" + replaced->name + "\" is there already. Replace it?",
                                                  "Replace", [safe, name, file = replaced->file] {
                                                      if (safe != nullptr)
                                                          safe->savePresetAs (name, file);
                                                  });
                        else
                            safe->savePresetAs (name, {});
                    });
}

// An empty `replacing` means that no existing preset is to be overwritten. The list is refreshed
// whether or not the save worked.
void VornelEditor::savePresetAs (const juce::String& name, const juce::File& replacing)
{
    juce::String why;
    if (! processorRef.savePreset (name, why, replacing))
        dialog.tell ("\"" + name + "\" was not saved: " + why + ".");
    refreshPresets();
}

void VornelEditor::askToRenamePreset()
{
    const auto current = currentPreset();
    if (! current.has_value())
        return;
    // The preset is copied into the callback, so the rename applies to the one named in the
    // question even if another is loaded meanwhile.
    dialog.askName (
        "Rename the preset \"" + current->name + "\" to:", current->name, "Rename",
        [safe = juce::Component::SafePointer (this), from = *current] (const juce::String& name) {
            if (safe == nullptr)
                return;
            safe->refreshPresets();
            // A clash is looked for in the preset's own folder, which may be a sub-folder.
            const auto replaced = safe->replacedBy (from.file.getParentDirectory(), name, from.file);
            // One closure serves both ways, run at once or after the confirmation, so it checks
            // the editor again.
            const auto rename = [safe, from, name, replacing = replaced.has_value() ? replaced->file : juce::File()] {
                if (safe == nullptr)
                    return;
                juce::File renamed;
                if (const auto why = orvalis::presets::rename (from.file, name, replacing, &renamed); why.isNotEmpty())
                    safe->dialog.tell ("\"" + from.name + "\" was not renamed: " + why + ".");
                // Tested apart from `why`, so a new file is followed even if a message came with
                // it. The processor is told only if it still has the renamed preset loaded; left
                // on the old file, it would no longer match an entry.
                if (renamed != juce::File() && safe->processorRef.presetFile() == from.file)
                    safe->processorRef.setPreset (renamed, orvalis::presets::nameOf (renamed, name));
                safe->refreshPresets();
            };
            if (replaced.has_value())
                safe->dialog.confirm ("A preset \"" + replaced->name + "\" is there already. Replace it?", "Replace",
                                      rename);
            else
                rename();
        });
}

void VornelEditor::askToDeletePreset()
{
    const auto current = currentPreset();
    if (! current.has_value())
        return;
    dialog.confirm ("Delete the preset \"" + current->name + "\"?", "Delete",
                    [safe = juce::Component::SafePointer (this), preset = *current] {
                        if (safe == nullptr)
                            return;
                        if (const auto why = orvalis::presets::remove (preset.file); why.isNotEmpty())
                            safe->dialog.tell ("\"" + preset.name + "\" was not deleted: " + why + ".");
                        else if (safe->processorRef.presetFile() == preset.file)
                            safe->processorRef.setPreset ({}, {});
                        safe->refreshPresets();
                    });
}

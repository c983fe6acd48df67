/*
 * Turns the musician's changes into undoable steps by keeping whole snapshots: currentSettings()
 * is read before and after a change, and both go to the history under a name. Changes made in code
 * run through asOneStep(), while a control moved by hand is caught by GestureRecorder. While
 * applyingStep is set the recorder ignores gestures, so those sent out by applying values make no
 * steps of their own.
 */
#include "PluginProcessor.h"
#include "Programs.h"
#include "UserPresets.h"

#include "dsp/SameNumber.h"

#include <juce_events/juce_events.h>

SettingsHistory::Settings VornelProcessor::currentSettings() const
{
    SettingsHistory::Settings settings;
    // Normalised values in the order of getParameters(); putSettings() matches them to parameters
    // by position alone.
    for (const auto* parameter : getParameters())
        settings.values.push_back (parameter->getValue());
    settings.program = currentProgram;
    settings.cleanColour = cleanColour.load();
    settings.slot = history.activeSlot();
    settings.preset = preset.name();
    settings.presetFile = preset.file();
    return settings;
}

int VornelProcessor::activeSlot() const { return history.activeSlot(); }
bool VornelProcessor::canUndo() const { return history.canUndo(); }
bool VornelProcessor::canRedo() const { return history.canRedo(); }
juce::String VornelProcessor::undoName() const { return history.undoName(); }
juce::String VornelProcessor::redoName() const { return history.redoName(); }

void VornelProcessor::putSettings (const SettingsHistory::Settings& settings)
{
    // Under switchSlot() asOneStep() has already set the flag; the setter puts back the value it
    // found, so it stays set until the outer one ends.
    const juce::ScopedValueSetter<bool> ours (applyingStep, true);
    // Done before any parameter moves, so the settings handed over are still those of the slot
    // being left.
    if (settings.slot != activeSlot())
        history.enterSlot (settings.slot, currentSettings());

    const auto& parameters = getParameters();
    for (int i = 0; i < parameters.size() && i < (int) settings.values.size(); ++i)
        if (! isSameNumber (parameters[i]->getValue(), settings.values[(size_t) i]))
            applyNormalisedValue (*parameters[i], settings.values[(size_t) i]);

    setPreset (settings.presetFile, settings.preset);
    setCleanColour (settings.cleanColour);
    if (settings.program != currentProgram)
    {
        currentProgram = settings.program;
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }
}

template <typename Change>
void VornelProcessor::asOneStep (const juce::String& name, Change&& change)
{
    const auto before = currentSettings();
    {
        const juce::ScopedValueSetter<bool> ours (applyingStep, true);
        change();
    }
    history.record (before, currentSettings(), name);
}

void VornelProcessor::selectProgram (int index)
{
    asOneStep ("Program " + Programs::nameOf (index), [this, index] {
        setCurrentProgram (index);
        setPreset ({}, {});
    });
}

void VornelProcessor::selectCleanColour (bool on)
{
    asOneStep (on ? "Clean colour on" : "Clean colour off", [this, on] { setCleanColour (on); });
}

bool VornelProcessor::loadPreset (const juce::File& file, juce::String& why)
{
    const auto contents = orvalis::presets::load (file, why);
    if (! contents.has_value())
        return false;
    const auto& state = contents->state;
    const auto name = orvalis::presets::nameOf (file, contents->name);

    // A preset is a sound: the panel keeps its size, and the slot not in use keeps its own.
    const auto zoom = panelZoom.load();
    const auto kept = history.slots(); // a lambda cannot take a structured binding before C++20
    bool restored = false;
    asOneStep ("Preset " + name, [&] {
        // The size is capped so that it fits the int. A successful restore also overwrites the
        // zoom, the slots and the preset's name, so the lines that set them must come after it.
        restored = restoreState (state.getData(), (int) juce::jmin (state.getSize(), (size_t) INT32_MAX));
        panelZoom = zoom;
        history.setSlots (kept.first, kept.second);
        if (restored)
            setPreset (file, name);
    });
    if (! restored)
        why = "the preset's state is damaged";
    return restored;
}

void VornelProcessor::switchSlot()
{
    const int from = activeSlot();
    asOneStep (from == 0 ? "Switch to B" : "Switch to A", [this, from] {
        // Without another slot, the current settings serve as its start. The flipped number, 1
        // when leaving 0, makes putSettings() enter the slot.
        auto target = history.otherSlot().value_or (currentSettings());
        target.slot = 1 - from;
        putSettings (target);
    });
}

void VornelProcessor::copyToOtherSlot()
{
    auto copy = currentSettings();
    copy.slot = 1 - copy.slot;
    // copy.slot is already flipped, so flipping it again gives the slot in use: from slot 0 the
    // copy carries 1, and 1 - 1 is 0.
    history.setSlots (1 - copy.slot, std::move (copy));
}

void VornelProcessor::undo() { putFromHistory (&HistoryAndSlots::undo); }

void VornelProcessor::redo() { putFromHistory (&HistoryAndSlots::redo); }

void VornelProcessor::putFromHistory (std::optional<SettingsHistory::Settings> (HistoryAndSlots::*step)())
{
    // This does not pass through asOneStep(), so an undo or redo is not recorded as a new step.
    if (const auto settings = (history.*step)(); settings.has_value())
        putSettings (*settings);
}

void VornelProcessor::GestureRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    // The panel's gestures come on the message thread; a host's from wherever it runs.
    if (! juce::MessageManager::existsAndIsCurrentThread() || owner.applyingStep)
        return;
    // Overlapping gestures make one step: held runs 1, 2, 1, 0, and only the first begin takes the
    // snapshot.
    if (held++ == 0)
        before = owner.currentSettings();
}

void VornelProcessor::GestureRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    // held is 0 when the matching begin was ignored; counting that end would take it below zero.
    if (! juce::MessageManager::existsAndIsCurrentThread() || owner.applyingStep || held == 0)
        return;
    if (--held == 0)
        owner.history.record (before, owner.currentSettings(), owner.getParameters()[index]->getName (64));
}

#include "PluginProcessor.h"
#include "UserPresets.h"

#include "dsp/SameNumber.h"

#include <juce_events/juce_events.h>

SettingsHistory::Settings VornelProcessor::currentSettings() const
{
    SettingsHistory::Settings settings;
    for (const auto* parameter : getParameters())
        settings.values.push_back (parameter->getValue());
    settings.program = currentProgram;
    settings.cleanColour = cleanColour.load();
    const juce::ScopedLock lock (stepsLock);
    settings.slot = slot;
    settings.preset = preset;
    settings.presetFile = presetSource;
    return settings;
}

juce::String VornelProcessor::presetName() const
{
    const juce::ScopedLock lock (stepsLock);
    return preset;
}

juce::File VornelProcessor::presetFile() const
{
    const juce::ScopedLock lock (stepsLock);
    return presetSource;
}

void VornelProcessor::setPreset (const juce::File& file, const juce::String& name)
{
    const juce::ScopedLock lock (stepsLock);
    presetSource = file;
    preset = name;
}

int VornelProcessor::activeSlot() const
{
    const juce::ScopedLock lock (stepsLock);
    return slot;
}

bool VornelProcessor::canUndo() const
{
    const juce::ScopedLock lock (stepsLock);
    return steps.canUndo();
}

bool VornelProcessor::canRedo() const
{
    const juce::ScopedLock lock (stepsLock);
    return steps.canRedo();
}

juce::String VornelProcessor::undoName() const
{
    const juce::ScopedLock lock (stepsLock);
    return steps.undoName();
}

juce::String VornelProcessor::redoName() const
{
    const juce::ScopedLock lock (stepsLock);
    return steps.redoName();
}

void VornelProcessor::putSettings (const SettingsHistory::Settings& settings)
{
    const juce::ScopedValueSetter<bool> ours (applyingStep, true);
    if (settings.slot != activeSlot())
    {
        auto leaving = currentSettings();
        const juce::ScopedLock lock (stepsLock);
        otherSlot = std::move (leaving);
        slot = settings.slot;
    }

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
    const auto after = currentSettings();
    const juce::ScopedLock lock (stepsLock);
    steps.record (before, after, name);
}

void VornelProcessor::selectProgram (int index)
{
    asOneStep ("Program " + getProgramName (index), [this, index] {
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
    std::optional<SettingsHistory::Settings> keptOther;
    int keptSlot = 0;
    {
        const juce::ScopedLock lock (stepsLock);
        keptSlot = slot;
        keptOther = otherSlot;
    }
    bool restored = false;
    asOneStep ("Preset " + name, [&] {
        restored = restoreState (state.getData(), (int) juce::jmin (state.getSize(), (size_t) INT32_MAX));
        panelZoom = zoom;
        const juce::ScopedLock lock (stepsLock);
        slot = keptSlot;
        otherSlot = keptOther;
        if (restored)
        {
            presetSource = file;
            preset = name;
        }
    });
    if (! restored)
        why = "the preset's state is damaged";
    return restored;
}

void VornelProcessor::switchSlot()
{
    const int from = activeSlot();
    asOneStep (from == 0 ? "Switch to B" : "Switch to A", [this, from] {
        auto target = currentSettings();
        {
            const juce::ScopedLock lock (stepsLock);
            target = otherSlot.value_or (target);
        }
        target.slot = 1 - from;
        putSettings (target);
    });
}

void VornelProcessor::copyToOtherSlot()
{
    auto copy = currentSettings();
    const juce::ScopedLock lock (stepsLock);
    copy.slot = 1 - slot;
    otherSlot = std::move (copy);
}

void VornelProcessor::undo() { putFromHistory (&SettingsHistory::undo); }

void VornelProcessor::redo() { putFromHistory (&SettingsHistory::redo); }

void VornelProcessor::putFromHistory (std::optional<SettingsHistory::Settings> (SettingsHistory::*step)())
{
    std::optional<SettingsHistory::Settings> settings;
    {
        const juce::ScopedLock lock (stepsLock);
        settings = (steps.*step)();
    }
    if (settings.has_value())
        putSettings (*settings);
}

void VornelProcessor::GestureRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    // The panel's gestures come on the message thread; a host's from wherever it runs.
    if (! juce::MessageManager::existsAndIsCurrentThread() || owner.applyingStep)
        return;
    if (held++ == 0)
        before = owner.currentSettings();
}

void VornelProcessor::GestureRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (! juce::MessageManager::existsAndIsCurrentThread() || owner.applyingStep || held == 0)
        return;
    if (--held == 0)
    {
        const auto after = owner.currentSettings();
        const juce::ScopedLock lock (owner.stepsLock);
        owner.steps.record (before, after, owner.getParameters()[index]->getName (64));
    }
}

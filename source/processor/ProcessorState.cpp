#include "FactoryPrograms.h"
#include "PluginProcessor.h"
#include "Programs.h"
#include "SavedState.h"
#include "UserPresets.h"

#include <tuple>
#include <utility>
#include <vector>

static_assert (orvalis::kNumPrograms == VornelProcessor::numPrograms);

//==============================================================================
const juce::String VornelProcessor::getProgramName (int index) { return Programs::nameOf (index); }

void VornelProcessor::changeProgramName (int, const juce::String&) {}

void VornelProcessor::setCurrentProgram (int index)
{
    if (! Programs::isProgram (index))
        return;

    // A host's program change is not a step of the musician's; selectProgram() makes it one.
    const juce::ScopedValueSetter<bool> ours (applyingStep, true);
    currentProgram = index;
    setPreset ({}, {});
    for (const auto& value : Programs::valuesOf (index))
    {
        if (value.isNormalised)
            applyNormalisedValue (value.id, value.value);
        else
            applyProgramValue (value.id, value.value);
    }
}

void VornelProcessor::applyProgramValue (const juce::String& parameterID, float plainValue)
{
    if (auto* parameter = parameterState.getParameter (parameterID))
        applyNormalisedValue (parameterID, parameter->convertTo0to1 (plainValue));
}

void VornelProcessor::applyNormalisedValue (const juce::String& parameterID, float normalisedValue)
{
    if (auto* parameter = parameterState.getParameter (parameterID))
        applyNormalisedValue (*parameter, normalisedValue);
}

void VornelProcessor::applyNormalisedValue (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // One gesture per value, as a user turning each control would make.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

//==============================================================================
juce::ValueTree VornelProcessor::soundTree()
{
    return SavedState::soundTree (parameterState.copyState(), currentProgram.load(), cleanColour.load());
}

void VornelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    SavedState::Extras extras;
    extras.zoom = panelZoom.load();
    extras.presetName = presetName();
    extras.presetFile = presetFile();
    std::tie (extras.activeSlot, extras.otherSlot) = history.slots();
    destData = SavedState::write (soundTree(), extras, getParameters());
}

void VornelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host's restore starts the history afresh: undo never steps back into another session.
    if (restoreState (data, sizeInBytes))
        history.clearSteps();
}

bool VornelProcessor::restoreState (const void* data, int sizeInBytes)
{
    auto restored = SavedState::read (data, sizeInBytes, parameterState.state.getType().toString(), getParameters());
    if (! restored.has_value())
        return false;

    currentProgram = restored->program;
    panelZoom = restored->extras.zoom;
    setCleanColour (restored->cleanColour);
    setPreset (restored->extras.presetFile, restored->extras.presetName);

    // The values to announce, read before the tree is handed over: from then on a host's save
    // on another thread may write into it.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> announced;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto value = SavedState::savedPlainValue (restored->parameters, *ranged))
                announced.emplace_back (ranged, *value);

    parameterState.replaceState (restored->parameters);

    // Announce every restored value to the host again, clamped by the parameter's own range.
    for (const auto& [ranged, value] : announced)
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));

    history.setSlots (restored->extras.activeSlot, SavedState::otherSlotOf (*restored, getParameters()));
    ++stateRestores;
    return true;
}

//==============================================================================
juce::String VornelProcessor::presetName() const { return preset.name(); }

juce::File VornelProcessor::presetFile() const { return preset.file(); }

void VornelProcessor::setPreset (const juce::File& file, const juce::String& name) { preset.set (file, name); }

bool VornelProcessor::savePreset (const juce::String& name, juce::String& why, const juce::File& replacing)
{
    // A preset is the sound alone: no panel size, no second slot.
    juce::MemoryBlock block;
    if (const auto xml = soundTree().createXml())
        copyXmlToBinary (*xml, block);
    juce::File saved;
    why = orvalis::presets::save (orvalis::presets::userFolder(), name, block, replacing, &saved);
    if (why.isNotEmpty())
        return false;
    setPreset (saved, orvalis::presets::nameOf (saved, name));
    return true;
}

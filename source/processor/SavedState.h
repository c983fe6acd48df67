#pragma once

#include "SettingsHistory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

//==============================================================================
/** The saved state's form: the parameter tree the framework keeps, with the program, the
    clean colour switch, the panel's zoom, the user preset and the slot not in use beside it.
    Reading checks the block is ours before it believes a byte of it.
*/
namespace SavedState
{
using Settings = SettingsHistory::Settings;
using ParameterList = juce::Array<juce::AudioProcessorParameter*>;

/** What a state holds besides the sound's tree. */
struct Extras
{
    double zoom = 0.0; // 0: no panel has chosen one
    juce::String presetName;
    juce::File presetFile;
    int activeSlot = 0;
    std::optional<Settings> otherSlot;
};

/** A state block: `sound` (the parameters' tree with the program and clean colour) and the
    extras, the other slot's values in the order of `parameters`.
*/
[[nodiscard]] juce::MemoryBlock write (juce::ValueTree sound, const Extras& extras, const ParameterList& parameters);

/** The parameters' tree as a preset keeps it: the program and the clean colour switch set on
    the parameter state's copy.
*/
[[nodiscard]] juce::ValueTree soundTree (juce::ValueTree parameterTree, int program, bool cleanColour);

struct Restored
{
    juce::ValueTree parameters; // ready for the parameter state, a value for every parameter
    int program = 0;
    bool cleanColour = false;
    Extras extras; // all but the other slot, which is read once the parameters are in place
    juce::ValueTree otherSlotTree;
};

/** Reads a block, or nothing when it is not one of ours (the root tag must be `rootTag`).
    A parameter the block does not mention keeps the value it has now.
*/
[[nodiscard]] std::optional<Restored> read (const void* data, int sizeInBytes, const juce::String& rootTag,
                                            const ParameterList& parameters);

/** The slot not in use, if the state kept one; a parameter it does not mention takes the
    value the parameter has now, so this is read after the restored values are in place.
*/
[[nodiscard]] std::optional<Settings> otherSlotOf (const Restored& restored, const ParameterList& parameters);

/** The plain value a saved tree holds for a parameter, if it holds one. */
[[nodiscard]] std::optional<float> savedPlainValue (const juce::ValueTree& saved,
                                                    const juce::RangedAudioParameter& parameter);
} // namespace SavedState

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

//==============================================================================
/** The plug-in's state as a VST3 preset file (.vstpreset), as VST3 hosts write and browse them:
    the same file in every format and on every system.
*/
namespace orvalis::presets
{
/** The VST3 class ID the plug-in's presets carry, as the preset file spells it. */
[[nodiscard]] juce::String classId();

/** A preset file holding `state` (the plug-in's own block), named `name` in its meta-information,
    which a file name cannot always hold as it was typed.
*/
[[nodiscard]] juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name);

/** What a preset file holds: the plug-in's block, stripped of what the framework's VST3 client
    adds when a host saves it, and the name it was given (empty when it has none).
*/
struct Contents
{
    juce::MemoryBlock state;
    juce::String name;
};

/** The contents of a preset file of this plug-in, or nothing with `why` saying what is wrong:
    cut short, damaged, or another plug-in's. The block is not checked as a state here.
*/
[[nodiscard]] std::optional<Contents> read (const juce::MemoryBlock& file, juce::String& why);
} // namespace orvalis::presets

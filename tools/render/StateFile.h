#pragma once

#include <juce_core/juce_core.h>

namespace orvalis::render
{
/** The plug-in's state block from a saved-state file, recognised by its content: the block
    itself, as the plug-in hands it to a host and the stand-alone app saves it, or a VST3
    preset of this plug-in holding it. Throws Failure (unreadable) for anything else,
    damaged or foreign.
*/
[[nodiscard]] juce::MemoryBlock readStateFile (const juce::File& file);
} // namespace orvalis::render

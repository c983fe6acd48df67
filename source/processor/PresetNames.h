#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** Preset names as the musician reads them, the same on every system and in every locale: the
    file systems of Windows and macOS take names that differ only in case or in how an accent is
    composed as one, so the plug-in does too.
*/
namespace orvalis::presets
{
/** The name with case folded and accents decomposed in the canonical order: two names are one
    name when these are equal.
*/
[[nodiscard]] juce::String foldedName (const juce::String& name);

[[nodiscard]] bool isSameName (const juce::String& a, const juce::String& b);

/** The same characters in the same case, whatever the composition of their accents. */
[[nodiscard]] bool isSameSpelling (const juce::String& a, const juce::String& b);

/** Alphabetical order, numbers by their value ("Pad 9" before "Pad 10"): letters first, then
    accents, then case. Negative when `a` comes first, 0 only for the same text.
*/
[[nodiscard]] int compareNames (const juce::String& a, const juce::String& b);

/** The name in capitals, character by character, for the panel's readout. */
[[nodiscard]] juce::String inCapitals (const juce::String& name);
} // namespace orvalis::presets

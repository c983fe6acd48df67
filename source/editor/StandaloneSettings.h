#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The stand-alone app's own settings file (its audio set-up and the last state). The framework
    reads it with its recursive parser before any code of ours runs, and writes it back on quit
    after parsing each value again; a damaged file then ends the app at every start.
*/
namespace StandaloneSettings
{
/** Renames the file when the framework could not read it safely or whole, so the app starts
    with its defaults and the user keeps the bytes. Returns the name it now has, or nothing when
    the file is missing, fit to read, or could not be moved.
*/
[[nodiscard]] std::optional<juce::File> setAsideIfUnreadable (const juce::File& settings);
} // namespace StandaloneSettings

/** Called by the stand-alone holder before it reads `settings`: sets a damaged file aside and
    tells the user once, when the window is up.
*/
void orvalisScreenStandaloneSettings (const juce::File& settings);

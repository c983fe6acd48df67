#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <optional>

/** What a user chooses once for every instance: for now, the panel's zoom. Kept in a small
    settings file in the user's application-data folder.
*/
namespace UserSettings
{
/** The user's own settings file, apart from the stand-alone app's. */
[[nodiscard]] juce::File defaultLocation();

/** Where the settings live. Tests point it elsewhere, so a run never touches the user's own. */
juce::File& location();

/** The zoom a new panel opens at: 1 when the file is missing, damaged or out of range. */
[[nodiscard]] float zoom();

void setZoom (float zoom);

/** Moves a pipe, a device or a folder at the settings file's name aside (to ".unreadable"), so
    nothing ever waits on it; says where, or nothing when there was nothing to move.
*/
std::optional<juce::File> setAsideIfNotAFile (const juce::File& settings);

/** The settings in the form of the framework's settings files. */
[[nodiscard]] juce::String textOf (juce::PropertySet& settings);

/** Writes the settings whole over the file, through a link, keeping its permissions; a file
    that no one may write is left alone. Says why it could not, or nothing.
*/
[[nodiscard]] juce::String save (const juce::File& file, juce::PropertySet& settings);
} // namespace UserSettings

#pragma once

#include <juce_data_structures/juce_data_structures.h>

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
} // namespace UserSettings

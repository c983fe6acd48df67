#pragma once

#include "PresetFile.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

//==============================================================================
/** A musician's own presets: VST3 preset files in the folders VST3 hosts browse, so a host's
    own browser lists them, and a host's saved preset shows up here.
*/
namespace orvalis::presets
{
/** Where this user's presets of the plug-in live (created on the first save). */
[[nodiscard]] juce::File userFolder();

/** Where the installers put the factory programs as files, for hosts that browse files. */
[[nodiscard]] juce::File factoryFolder();

/** A file name for a preset's name that every system the plug-in runs on takes, so a folder
    copied between them keeps every preset: what Windows refuses (`\ / : * ? " < > |`, control
    characters, names such as CON, and trailing dots and spaces) becomes `_`, and a long name is
    cut on a character's edge. The name as typed is kept inside the file.
*/
[[nodiscard]] juce::String fileNameFor (const juce::String& presetName);

struct Entry
{
    juce::String name; // as it was typed, or the file's own name when the file keeps none
    juce::File file;
};

/** The preset files in a folder, by name as a reader sorts them. A file that cannot be read
    still appears under its file name; loading it says why. Nothing when the folder is missing.
*/
[[nodiscard]] std::vector<Entry> list (const juce::File& folder);

/** The entry of that name in the list, ignoring case, or nothing. */
[[nodiscard]] std::optional<Entry> find (const std::vector<Entry>& entries, const juce::String& name);

/** What a preset file holds (the plug-in's state block and the name as typed), or nothing with
    `why` said in a few words: missing, not a plain file, too large, cut short, damaged or another
    plug-in's. The block is not checked as a state here.
*/
[[nodiscard]] std::optional<Contents> load (const juce::File& file, juce::String& why);

/** Writes the state as `name` into the folder (made if missing), replacing a preset of that
    file name whole: the file is written aside and renamed into place, so a full disk, a stop or
    another instance saving the same name at once never leaves half a file. Says why not, or
    nothing on success.
*/
[[nodiscard]] juce::String save (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& state);

/** Gives a preset another name, its file renamed to match. Says why not, or nothing. */
[[nodiscard]] juce::String rename (const juce::File& file, const juce::String& newName);

/** Deletes a preset file. Says why not, or nothing. */
[[nodiscard]] juce::String remove (const juce::File& file);
} // namespace orvalis::presets

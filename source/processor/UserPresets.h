#pragma once

#include "PresetFile.h"
#include "PresetNames.h"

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

/** The longest name a preset is saved under: a longer one is cut, as is one a file holds. */
constexpr int longestName = 200;

/** A file name for a preset's name that every system the plug-in runs on takes, so a folder
    copied between them keeps every preset: what Windows refuses (`\ / : * ? " < > |`, control
    characters, names such as CON or COM¹, and trailing dots and spaces) becomes `_`, and a long
    name is cut on a character's edge. The name as typed is kept inside the file.
*/
[[nodiscard]] juce::String fileNameFor (const juce::String& presetName);

/** The name a preset file goes by: its file's, as VST3 hosts show it, or the one kept inside
    when the file's name is the safe form of it (`a:b` in `a_b.vstpreset`, a long name cut).
*/
[[nodiscard]] juce::String nameOf (const juce::File& file, const juce::String& keptInside);

struct Entry
{
    juce::String name;     // as nameOf() gives it, at most longestName characters
    juce::File file;       // what tells presets apart: two may share a name
    juce::String category; // the sub-folder it lies in ("Leads", "Leads/Soft"), empty at the top

    /** The name with its sub-folder, as the renderer lists it: "Leads/InLeads". */
    [[nodiscard]] juce::String path() const { return category.isEmpty() ? name : category + "/" + name; }
};

/** The preset files in a folder and its sub-folders, the folder's own first, each folder's by
    name as a reader sorts them. A file that cannot be read still appears; loading it says why.
    Nothing when the folder is missing. `folders`, when given, receives every folder looked in,
    for a watcher.
*/
[[nodiscard]] std::vector<Entry> list (const juce::File& folder, std::vector<juce::File>* folders = nullptr);

/** When a folder last changed, to the finest step the file system keeps: a change within the
    second of the last look shows too. 0 when it is missing.
*/
[[nodiscard]] juce::int64 lastChange (const juce::File& folder);

/** The entries a name picks out, by its name or by its path with the sub-folder, as one name
    whatever its case or its accents' composition.
*/
[[nodiscard]] std::vector<Entry> find (const std::vector<Entry>& entries, const juce::String& name);

/** The preset that saving `name` into `folder` would replace, from the listed `entries`: one of
    the same name, or one whose file a case-blind system would take as the new file.
*/
[[nodiscard]] std::optional<Entry> replacedBy (const std::vector<Entry>& entries, const juce::File& folder,
                                               const juce::String& name);

/** What a preset file holds (the plug-in's state block and the name as typed), or nothing with
    `why` said in a few words: missing, not a plain file, too large, cut short, damaged or another
    plug-in's. The block is not checked as a state here.
*/
[[nodiscard]] std::optional<Contents> load (const juce::File& file, juce::String& why);

/** Writes the state as `name` (cut to longestName) into the folder (made if missing), or in
    place of `replacing`, which then takes the new name's file name. A preset file is replaced
    whole, through a symbolic link and keeping its permissions: the file is written aside and
    renamed into place, so a full disk, a stop or another instance saving the same name at once
    never leaves half a file. A read-only preset is left alone. Says why not, or nothing on
    success, with the file written in `savedAs`.
*/
[[nodiscard]] juce::String save (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& state,
                                 const juce::File& replacing = {}, juce::File* savedAs = nullptr);

/** Gives a preset another name, its file renamed to match (a link stays a link), replacing
    `replacing` when given. Says why not, or nothing, with the file's new place in `renamedTo`.
*/
[[nodiscard]] juce::String rename (const juce::File& file, const juce::String& newName,
                                   const juce::File& replacing = {}, juce::File* renamedTo = nullptr);

/** Deletes a preset file (a link, not what it points at). Says why not, or nothing. */
[[nodiscard]] juce::String remove (const juce::File& file);
} // namespace orvalis::presets

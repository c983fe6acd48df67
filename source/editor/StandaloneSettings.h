#pragma once

#include <juce_data_structures/juce_data_structures.h>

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

/** Takes over the saving of the holder's settings from the framework, which replaces a link with
    a plain file, a file's permissions with its own and a read-only file with a writable one. Saves
    a few seconds after each change, as the framework did; a file that cannot be saved is left
    alone and said once on the panel, and on the standard error each time.
*/
void orvalisKeepStandaloneSettings (juce::PropertiesFile& settings);

/** Saves what is unsaved, at quit, and stops keeping the file. */
void orvalisSaveStandaloneSettings (juce::PropertiesFile& settings);

/** SIGINT, SIGTERM and SIGHUP (Ctrl-C, a kill, a closed terminal or a log-out) quit as closing
    the window does, the sound saved first.
*/
void orvalisQuitOnSignals();

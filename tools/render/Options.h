#pragma once

// The command line's options, read into what the run is to do.

#include "Render.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace orvalis::render
{
/** A render, a batch or a snapshot, as the options and file names ask for it. */
struct Options
{
    Settings settings;
    bool demo = false, quiet = false;
    std::optional<int> bits;
    juce::File input, output, spectrogram, snapshot, state;
    juce::File programPreset; // a user preset --program named, read as --state would be
    float scale = 1.0f;

    // Options given that only some requests use, to refuse the ones a request would ignore.
    juce::StringArray audioOnly;
    bool scaleGiven = false, transportGiven = false;

    // A batch: every input into one folder.
    juce::File outputFolder;
    std::vector<juce::File> inputs;
    std::optional<juce::String> format;
    std::optional<int> jobs;
};

/** What the words ask for before any of them is acted on: an unknown option is refused here,
    before a file is read or written, and --help and the listings only count before "--".
*/
struct Request
{
    bool help = false, version = false, listPrograms = false, listParams = false;
};

/** Throws Failure (badRequest) for an unknown option. */
[[nodiscard]] Request scan (const juce::StringArray& args);

/** Every option and file named, each checked and all checked against each other. Throws Failure
    (badRequest) for anything the request cannot take or would ignore.
*/
[[nodiscard]] Options parse (const juce::StringArray& args);
} // namespace orvalis::render

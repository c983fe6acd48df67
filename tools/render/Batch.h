#pragma once

#include "Render.h"

#include <functional>
#include <optional>
#include <vector>

namespace orvalis::render
{
/** Many inputs rendered with the same settings into one folder, several at a time. */
struct Batch
{
    Settings settings;
    std::vector<juce::File> inputs;
    juce::File folder;
    juce::String format = "wav"; // wav, flac or aiff: the outputs' extension
    std::optional<int> bits;
    int jobs = 1;
};

/** Where each input's render goes: the folder, the input's base name, the format's extension.
    Throws Failure (badRequest) when two inputs would share an output, or an output would
    replace an input.
*/
[[nodiscard]] std::vector<juce::File> outputsOf (const Batch& batch);

/** What a batch tells its user as it goes, one call at a time. */
struct BatchEvents
{
    std::function<void (const juce::String& line)> result;  // "wrote ..." for each file done
    std::function<void (const juce::String& line)> problem; // one line per warning or failure
    std::function<void (int filesDone, int files, double secondsDone, double secondsTotal)> progress;
};

/** Renders every input, each job with a processor of its own. A failed input does not stop
    the others. Returns the worst exit code met, 0 when all went well.
*/
int run (const Batch& batch, const BatchEvents& events);
} // namespace orvalis::render

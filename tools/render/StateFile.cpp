/*
 * Loads a saved state in two steps: the first four bytes decide how the block is extracted, then a
 * scratch processor has to accept it. Failures leave as a thrown Failure carrying the file's path
 * and the reason, so a caller that gets a block back knows it restored once.
 */
#include "StateFile.h"

#include "Failure.h"
#include "FilePaths.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFile.h"
#include "processor/SafeFiles.h"

#include <cstring>

namespace orvalis::render
{
namespace
{
// Far beyond any state of ours; a bigger file is not one.
constexpr juce::int64 largestStateFile = 16 * 1024 * 1024;
} // namespace

juce::MemoryBlock readStateFile (const juce::File& file)
{
    // Always throws; the declared return type only lets the checks below write "return fail
    // (...)".
    const auto fail = [&file] (const juce::String& why) -> juce::MemoryBlock {
        throw Failure { ("cannot read " + file.getFullPathName() + ": " + why).toStdString(), unreadable };
    };

    if (const auto why = whyNotAFile (file); why.isNotEmpty())
        return fail (why);
    if (! file.existsAsFile())
        return fail ("no such file");
    if (file.getSize() > largestStateFile)
        return fail ("too large to be a saved state");

    const auto read = SafeFiles::readRegular (file, largestStateFile);
    if (! read.has_value())
        return fail ("the file cannot be opened");
    const auto& contents = *read;

    // The size is tested first so that memcmp never reads past a file shorter than four bytes.
    const auto startsWith = [&contents] (const char* magic) {
        return contents.getSize() >= 4 && std::memcmp (contents.getData(), magic, 4) == 0;
    };
    juce::MemoryBlock block;
    if (startsWith ("VST3"))
    {
        juce::String why;
        auto preset = presets::read (contents, why);
        if (! preset.has_value())
            return fail (why);
        block = std::move (preset->state);
    }
    else if (startsWith ("VC2!"))
        block = contents;
    else
        return fail ("neither a saved state of this plug-in nor a VST3 preset");

    // The length is checked before the cast, because restoreState() takes an int.
    VornelProcessor probe;
    if (block.getSize() > (size_t) std::numeric_limits<int>::max() ||
        ! probe.restoreState (block.getData(), (int) block.getSize()))
        return fail ("the saved state is damaged");
    return block;
}
} // namespace orvalis::render

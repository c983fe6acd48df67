/*
 * Extracts the plug-in's state block from a file and proves it by restoring it before handing it
 * back. readStateFile tells the two accepted forms apart by their first four bytes. A bare state
 * is taken whole, while a preset goes through componentState, which finds the component chunk, and
 * withoutClientTrailer, which cuts off what the client appended. Both routes end at the same trial
 * restore, and each refusal leaves as a Failure carrying the file's path and a reason.
 */
#include "StateFile.h"

#include "Failure.h"
#include "Pipeline.h"
#include "processor/PluginProcessor.h"

#include <cstring>
#include <optional>

namespace orvalis::render
{
namespace
{
// Far beyond any state of ours; a bigger file is not one.
constexpr juce::int64 largestStateFile = 16 * 1024 * 1024;

/** Little-endian fields read with their bounds checked. */
class Bytes
{
public:
    // Keeps a pointer into the block without copying it, so the block must outlive this object and
    // stay unchanged.
    explicit Bytes (const juce::MemoryBlock& block)
        : data (static_cast<const char*> (block.getData())),
          size ((juce::int64) block.getSize())
    {
    }

    [[nodiscard]] bool holds (juce::int64 offset, juce::int64 length) const noexcept
    {
        // Compares with what is left after the offset rather than adding offset and length, which
        // could overflow on values taken from a file. With 100 bytes, 20 at offset 90 fails
        // because 10 remain.
        return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
    }

    [[nodiscard]] bool startsWith (juce::int64 offset, const char* text) const noexcept
    {
        const auto length = (juce::int64) std::strlen (text);
        // The bounds test comes first, so any offset may be passed, even a negative one.
        return holds (offset, length) && std::memcmp (data + offset, text, (size_t) length) == 0;
    }

    // Neither this nor at() tests its range: the caller must have established it with holds().
    [[nodiscard]] juce::String text (juce::int64 offset, int length) const
    {
        return juce::String (juce::CharPointer_ASCII (data + offset), (size_t) length);
    }

    template <typename Integer>
    [[nodiscard]] Integer at (juce::int64 offset) const noexcept
    {
        Integer value;
        // Copied byte by byte because a field in the file may sit at an unaligned offset.
        std::memcpy (&value, data + offset, sizeof value);
        return juce::ByteOrder::swapIfBigEndian (value);
    }

    const char* const data;
    const juce::int64 size;
};

/** The component state inside a VST3 preset (see the preset file's chunk list), or nothing. */
std::optional<juce::MemoryBlock> componentState (const Bytes& preset, juce::String& why)
{
    // A header of 48 bytes, with the class ID at 8 and the chunk list's offset at 40. Each list
    // entry takes 20: an ID, an offset and a size.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8, entrySize = 4 + 8 + 8;
    if (! preset.holds (0, headerSize))
    {
        why = "the VST3 preset is cut short";
        return std::nullopt;
    }

    const auto classId = preset.text (8, 32);
    // Checked before the chunk list is followed, so a preset of another plug-in is named as such
    // and not reported as damaged.
    if (! classId.equalsIgnoreCase (presetClassId()))
    {
        why = "a VST3 preset of another plug-in (class " + classId.toUpperCase() + ")";
        return std::nullopt;
    }

    const auto list = preset.at<juce::int64> (40);
    // The offset comes from the file and may point anywhere. The 8 bytes are the list's ID and the
    // entry count read next.
    if (! preset.startsWith (list, "List") || ! preset.holds (list, 8))
    {
        why = "the VST3 preset's chunk list is damaged";
        return std::nullopt;
    }

    const auto entries = preset.at<juce::int32> (list + 4);
    // Proves the whole table at once, so the loop can read its entries without further tests.
    // entrySize is 64-bit, so even the largest count can't overflow the product.
    if (entries < 0 || ! preset.holds (list + 8, entries * entrySize))
    {
        why = "the VST3 preset's chunk list is damaged";
        return std::nullopt;
    }

    for (juce::int32 i = 0; i < entries; ++i)
    {
        // With the list at 1000, the third entry starts at 1000 + 8 + 2 * 20 = 1048.
        const auto entry = list + 8 + i * entrySize;
        if (! preset.startsWith (entry, "Comp"))
            continue;

        const auto offset = preset.at<juce::int64> (entry + 4), size = preset.at<juce::int64> (entry + 12);
        if (! preset.holds (offset, size))
        {
            why = "the VST3 preset's component state lies outside the file";
            return std::nullopt;
        }
        // The first component chunk ends the search. Its bytes are copied, so the result doesn't
        // depend on the file's contents staying in memory.
        return juce::MemoryBlock (preset.data + offset, (size_t) size);
    }

    why = "the VST3 preset holds no component state";
    return std::nullopt;
}

/** The plug-in's own block at the start of the client's component state: the client appends
    a zero, its private data, that data's length and a name, which a host restore strips.
*/
juce::MemoryBlock withoutClientTrailer (const juce::MemoryBlock& component)
{
    static constexpr char name[] = "JUCEPrivateData";
    // Leaves out the terminating zero, which gives 15 characters.
    constexpr auto nameLength = (juce::int64) sizeof (name) - 1;
    const Bytes state (component);

    // A component without the name at its end, or too short for the name and two 8-byte fields, is
    // passed on as it is.
    if (! state.startsWith (state.size - nameLength, name) || ! state.holds (0, nameLength + 16))
        return component;

    const auto privateSize = state.at<juce::int64> (state.size - nameLength - 8);
    // In 200 bytes the name starts at 185 and the length at 177. Taking off the leading zero as
    // well leaves 169, and 20 bytes of private data then leave a block of 149.
    const auto beforeTrailer = state.size - nameLength - 8 - 8;
    if (privateSize < 0 || privateSize > beforeTrailer)
        return component; // not a trailer the client wrote: the block check decides

    return juce::MemoryBlock (state.data, (size_t) (beforeTrailer - privateSize));
}
} // namespace

juce::String presetClassId()
{
    // The client's component class: two fixed words, then the maker's and the plug-in's codes.
    const auto code = [] (const char* fourCharacters) { return juce::String::toHexString (fourCharacters, 4, 0); };
    // Each four-character code becomes eight hex digits without spaces, which with the 16 fixed
    // ones makes the 32 characters componentState compares.
    return ("ABCDEF019182FAEB" + code (ORVALIS_MANUFACTURER_CODE) + code (ORVALIS_PLUGIN_CODE)).toUpperCase();
}

juce::MemoryBlock readStateFile (const juce::File& file)
{
    // Never returns, since it throws. The declared return type just lets callers write "return
    // fail (...)" and leave in one statement.
    const auto fail = [&file] (const juce::String& why) -> juce::MemoryBlock {
        throw Failure { ("cannot read " + file.getFullPathName() + ": " + why).toStdString(), unreadable };
    };

    if (const auto why = whyNotAFile (file); why.isNotEmpty())
        return fail (why);
    if (! file.existsAsFile())
        return fail ("no such file");
    // Tested before loading, so a huge file is never brought into memory.
    if (file.getSize() > largestStateFile)
        return fail ("too large to be a saved state");

    juce::MemoryBlock contents;
    if (! file.loadFileAsData (contents))
        return fail ("the file cannot be opened");

    const Bytes bytes (contents);
    juce::MemoryBlock block;
    // The content decides, not the file's extension. A file shorter than four bytes matches
    // neither form and is refused.
    if (bytes.startsWith (0, "VST3"))
    {
        juce::String why;
        const auto component = componentState (bytes, why);
        if (! component.has_value())
            return fail (why);
        block = withoutClientTrailer (*component);
    }
    else if (bytes.startsWith (0, "VC2!"))
        block = contents;
    else
        return fail ("neither a saved state of this plug-in nor a VST3 preset");

    // A throwaway processor takes the trial restore, so a bad block is found here and no processor
    // of the caller's is touched.
    VornelProcessor probe;
    // The size is compared first, because restoreState takes an int and the cast must not be
    // reached with a larger value.
    if (block.getSize() > (size_t) std::numeric_limits<int>::max() ||
        ! probe.restoreState (block.getData(), (int) block.getSize()))
        return fail ("the saved state is damaged");
    return block;
}
} // namespace orvalis::render

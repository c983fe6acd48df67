/*
 * Writes the plug-in's state as a VST3 preset file and reads it back. The file is a 48-byte
 * header, the state, an XML block with the name, and last a list giving each chunk's place, which
 * the header points to. Reading goes from the header to the list to the chunks, checking each
 * range against the file's size before following it. The state then loses the trailer a host's
 * save may have added. Damage to the state's path refuses the file with a reason; damage to the
 * name only leaves it empty.
 */
#include "PresetFile.h"

#include "PrintableText.h"
#include "XmlGuard.h"

#include <cstring>

namespace orvalis::presets
{
namespace
{
// The file's layout: a header, the chunks' data, then the list that finds them.
constexpr juce::int64 headerSize = 4 + 4 + 32 + 8, entrySize = 4 + 8 + 8;
constexpr juce::int32 formatVersion = 1;
constexpr auto componentChunk = "Comp", metaChunk = "Info";

/** Little-endian fields read with their bounds checked. */
class Bytes
{
public:
    // Holds a pointer into the block, not a copy, so the block must outlive this object.
    explicit Bytes (const juce::MemoryBlock& block)
        : data (static_cast<const char*> (block.getData())),
          size ((juce::int64) block.getSize())
    {
    }

    [[nodiscard]] bool holds (juce::int64 offset, juce::int64 length) const noexcept
    {
        // The length is compared with what is left after the offset, because adding the two could
        // overflow on figures from a damaged file. With 100 bytes, offset 90 and length 10 pass,
        // length 11 does not.
        return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
    }

    [[nodiscard]] bool startsWith (juce::int64 offset, const char* text) const noexcept
    {
        const auto length = (juce::int64) std::strlen (text);
        // A negative offset, as when a file is shorter than the text sought at its end, fails
        // holds() before any byte is compared.
        return holds (offset, length) && std::memcmp (data + offset, text, (size_t) length) == 0;
    }

    /** Each byte a character of its own: ASCII in a file of ours, anything at all in another's. */
    [[nodiscard]] juce::String text (juce::int64 offset, int length) const
    {
        // The range must already have been checked with holds(). The cast to unsigned char keeps
        // bytes from 0x80 up from turning negative, and two bytes of UTF-8 are enough for each.
        juce::String text;
        text.preallocateBytes ((size_t) length * 2);
        for (int i = 0; i < length; ++i)
            text += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[offset + i]);
        return text;
    }

    template <typename Integer>
    [[nodiscard]] Integer at (juce::int64 offset) const noexcept
    {
        // Copied byte by byte because a field may lie at an unaligned offset. There is no bounds
        // check here: the caller makes it first.
        Integer value;
        std::memcpy (&value, data + offset, sizeof value);
        return juce::ByteOrder::swapIfBigEndian (value);
    }

    [[nodiscard]] juce::MemoryBlock block (juce::int64 offset, juce::int64 length) const
    {
        return juce::MemoryBlock (data + offset, (size_t) length);
    }

    const char* const data;
    const juce::int64 size;
};

/** The plug-in's own block at the start of the client's component state: the client appends
    a zero, its private data, that data's length and a name, which a host's restore strips.
*/
juce::MemoryBlock withoutClientTrailer (const juce::MemoryBlock& component)
{
    static constexpr char name[] = "JUCEPrivateData";
    constexpr auto nameLength = (juce::int64) sizeof (name) - 1;
    const Bytes state (component);

    // The 16 bytes are the two 64-bit fields, the zero and the private data's length, that a
    // trailer has even when its private data is empty.
    if (! state.startsWith (state.size - nameLength, name) || ! state.holds (0, nameLength + 16))
        return component;

    // Read from the end backwards. A state of 100 bytes with 12 of private data makes 100 + 8 + 12
    // + 8 + 15 = 143: the length is at 120, beforeTrailer is 112, and 112 - 12 gives back the 100.
    const auto privateSize = state.at<juce::int64> (state.size - nameLength - 8);
    const auto beforeTrailer = state.size - nameLength - 8 - 8;
    if (privateSize < 0 || privateSize > beforeTrailer)
        return component; // not a trailer the client wrote: the state's own check decides

    return state.block (0, beforeTrailer - privateSize);
}

/** The preset's name from its meta-information, read as strictly as a state is. */
juce::String nameFromMetaInfo (const juce::MemoryBlock& info)
{
    // Bytes that are not strict UTF-8, or text the guard refuses, never reach the XML parser; the
    // name is then empty, as for a file without one.
    const auto text = XmlGuard::strictUtf8 (static_cast<const unsigned char*> (info.getData()), info.getSize());
    if (! text.has_value() || ! XmlGuard::isPlainAndBounded (*text))
        return {};

    const auto xml = juce::parseXML (*text);
    if (xml == nullptr || ! xml->hasTagName ("MetaInfo"))
        return {};
    for (const auto* attribute : xml->getChildWithTagNameIterator ("Attr"))
        if (attribute->getStringAttribute ("id") == "Name")
            return attribute->getStringAttribute ("value");
    return {};
}

juce::MemoryBlock metaInfo (const juce::String& name)
{
    juce::XmlElement info ("MetaInfo");
    const auto add = [&info] (const char* id, const juce::String& value) {
        auto* attribute = info.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
    };
    add ("MediaType", "VstPreset");
    add ("PlugInName", "Orvalis");
    add ("PlugInCategory", "Fx|Modulation");
    add ("Name", name);

    juce::MemoryOutputStream out;
    info.writeTo (out);
    return out.getMemoryBlock();
}
} // namespace

juce::String classId()
{
    // The client's component class: two fixed words, then the maker's and the plug-in's codes.
    const auto code = [] (const char* fourCharacters) { return juce::String::toHexString (fourCharacters, 4, 0); };
    // Each code's four characters become eight hex digits, which with the sixteen fixed ones fill
    // the 32 characters the header has for the ID.
    return ("ABCDEF019182FAEB" + code (ORVALIS_MANUFACTURER_CODE) + code (ORVALIS_PLUGIN_CODE)).toUpperCase();
}

juce::MemoryBlock write (const juce::MemoryBlock& state, const juce::String& name)
{
    const auto info = metaInfo (name);
    // The header comes first but needs the list's offset, so all places are worked out before
    // anything is written. A state of 100 bytes and 200 of meta-information put them at 48 and
    // 148, and the list at 348.
    const auto stateAt = headerSize, infoAt = stateAt + (juce::int64) state.getSize();
    const auto listAt = infoAt + (juce::int64) info.getSize();

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (formatVersion);
    out.write (classId().toRawUTF8(), 32);
    out.writeInt64 (listAt);
    // The blocks go in as raw bytes with no length before them; only the list says where each
    // ends.
    out << state << info;

    out.write ("List", 4);
    // The count must match the entries written below, as read() steps through that many.
    out.writeInt (2);
    for (const auto& [id, offset, size] : { std::tuple { componentChunk, stateAt, (juce::int64) state.getSize() },
                                            std::tuple { metaChunk, infoAt, (juce::int64) info.getSize() } })
    {
        // Four bytes of ID and two 64-bit numbers make the 20 bytes of entrySize.
        out.write (id, 4);
        out.writeInt64 (offset);
        out.writeInt64 (size);
    }
    return out.getMemoryBlock();
}

std::optional<Contents> read (const juce::MemoryBlock& file, juce::String& why)
{
    const Bytes preset (file);
    if (! preset.startsWith (0, "VST3"))
    {
        why = "not a VST3 preset";
        return std::nullopt;
    }
    // Once this holds, the class ID at 8 and the list's offset at 40 can be read without further
    // checks.
    if (! preset.holds (0, headerSize))
    {
        why = "the VST3 preset is cut short";
        return std::nullopt;
    }

    const auto presetClass = preset.text (8, 32);
    if (! presetClass.equalsIgnoreCase (classId()))
    {
        why = "a VST3 preset of another plug-in (class " + printable (presetClass.toUpperCase()) + ")";
        return std::nullopt;
    }

    const auto list = preset.at<juce::int64> (40);
    // A count of -1 stands for a list whose own header lies outside the file; the next test
    // refuses it along with a count that is really negative.
    const auto entries = preset.holds (list, 8) ? preset.at<juce::int32> (list + 4) : -1;
    // The order matters: the entries are measured only once the count is known not to be negative.
    // entrySize is 64-bit, so even the largest count cannot overflow the product.
    if (! preset.startsWith (list, "List") || entries < 0 || ! preset.holds (list + 8, entries * entrySize))
    {
        why = "the VST3 preset's chunk list is damaged";
        return std::nullopt;
    }

    std::optional<Contents> contents;
    // Kept apart from the contents because the meta-information may be listed before the state. Of
    // several states the first is used; of several names, the last whose chunk lies inside the
    // file.
    juce::String name;
    for (juce::int32 i = 0; i < entries; ++i)
    {
        const auto entry = list + 8 + i * entrySize;
        const auto offset = preset.at<juce::int64> (entry + 4), size = preset.at<juce::int64> (entry + 12);
        const bool isState = preset.startsWith (entry, componentChunk);
        // Chunks of other kinds are passed over, not refused, and their offsets are not looked at.
        if (! isState && ! preset.startsWith (entry, metaChunk))
            continue;

        if (isState && ! preset.holds (offset, size))
        {
            why = "the VST3 preset's component state lies outside the file";
            return std::nullopt;
        }
        // The name is a nicety: a preset whose meta-information is damaged still loads.
        if (isState && ! contents.has_value())
            contents = Contents { withoutClientTrailer (preset.block (offset, size)), {} };
        else if (! isState && preset.holds (offset, size))
            name = nameFromMetaInfo (preset.block (offset, size));
    }

    // A list with no entries, or with none for a state, ends here.
    if (! contents.has_value())
    {
        why = "the VST3 preset holds no component state";
        return std::nullopt;
    }
    contents->name = name;
    return contents;
}
} // namespace orvalis::presets

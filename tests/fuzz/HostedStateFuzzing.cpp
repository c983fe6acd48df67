/*
 * Turns one fuzz input into a state restore on a plug-in instance and reports what the checks
 * afterwards find. The first byte selects the layer and the rest becomes the payload, which is
 * wrapped as that layer needs before the host's own wrapping goes round it. Inputs can be built
 * from a layer and its bytes, then damaged step by step, and both operations keep the selector
 * byte in front so the result can go straight back into the restore.
 */
#include "HostedStateFuzzing.h"

#include <array>
#include <cstring>

namespace hosted
{
namespace
{
Layer layerOf (std::uint8_t selector)
{
    // The remainder keeps the cast within the three enumerators: selector 7 gives 1, the LV2 text,
    // or the VST3 component when no LV2 is built.
    const auto layer = (Layer) (selector % 3);
    return layer != Layer::vst3Component && ! isBuilt (Format::lv2) ? Layer::vst3Component : layer;
}
} // namespace

std::string restoreDamagedState (const std::uint8_t* data, std::size_t size)
{
    // Without this return, reading the selector and computing size - 1 would both go wrong; a
    // single byte is enough and gives an empty payload.
    if (size == 0)
        return {};

    const auto layer = layerOf (data[0]);
    const auto format = layer == Layer::vst3Component ? Format::vst3 : Format::lv2;
    juce::MemoryBlock bytes (data + 1, size - 1);

    if (layer == Layer::lv2Block)
    {
        // Encoding after the damage leaves the text well formed, so the altered bytes get past the
        // decoder to the block's own parser.
        const auto text = bytes.toBase64Encoding();
        bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    // Into a plug-in that is already running, as a host restores.
    auto& instance = keptInstance (format);
    const auto hostState = hostStateWith (instance, format, bytes);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());

    if (auto failure = checkWhatTheHostReads (instance); ! failure.empty())
        return std::string (nameOf (format)) + ": " + failure;
    return {};
}

juce::MemoryBlock inputFor (Layer layer, const juce::MemoryBlock& bytes)
{
    juce::MemoryBlock input;
    // The enum is one byte wide, and its values 0 to 2 map back to themselves in layerOf.
    input.append (&layer, 1);
    input.append (bytes.getData(), bytes.getSize());
    return input;
}

void mutate (juce::MemoryBlock& input, juce::Random& random)
{
    // Below two bytes there is no payload position to pick, and anywhere() would ask for a random
    // number below zero or one.
    if (input.getSize() < 2)
    {
        const auto byte = (char) random.nextInt (256);
        input.append (&byte, 1);
        return;
    }

    auto* bytes = static_cast<unsigned char*> (input.getData());
    const auto size = (int) input.getSize();
    const auto anywhere = [&] { return 1 + random.nextInt (size - 1); };

    static constexpr std::array<std::uint64_t, 8> oddLengths {
        0, 1, 0x7fffffff, 0x80000000, 0xffffffff, 0x7fffffffffffffff, 0xfffffffffffffff0, 0xffffffffffffffff
    };

    switch (random.nextInt (8))
    {
        case 0: bytes[anywhere()] ^= (unsigned char) (1 << random.nextInt (8)); break;
        case 1:
            bytes[anywhere()] =
                (unsigned char) std::array<int, 6> { 0, 0xff, 0x7f, 0x80, '-', '.' }[(size_t) random.nextInt (6)];
            break;
        case 2:
        {
            // A length where our block keeps its own (offset 4) or where the VST3 client keeps
            // its trailer's (the 8 bytes before the 15-character name), else anywhere.
            const auto value =
                oddLengths[(size_t) random.nextInt ((int) oddLengths.size())] + (std::uint64_t) random.nextInt (3);
            const int places[] { 1 + 4, size - 15 - 8, anywhere() };
            const auto at = places[random.nextInt (3)];
            // Short inputs make some places unusable: with 20 bytes the trailer's place is -3, so
            // nothing is written.
            if (at >= 1 && at + 8 <= size)
                std::memcpy (bytes + at, &value, 8);
            break;
        }
        // The new size is 1 to size - 1, so at least one byte goes and the selector stays.
        case 3: input.setSize ((size_t) anywhere()); break;
        case 4:
        {
            juce::MemoryBlock stray ((size_t) random.nextInt (16) + 1);
            for (size_t i = 0; i < stray.getSize(); ++i)
                stray[i] = (char) random.nextInt (256);
            input.insert (stray.getData(), stray.getSize(), (size_t) anywhere());
            break;
        }
        case 5: input.removeSection ((size_t) anywhere(), (size_t) random.nextInt (32) + 1); break;
        case 6:
        {
            // A run of start tags: the XML parser recurses on each, and flipped bytes never nest.
            const auto run = juce::String::repeatedString ("<a>", 1 + random.nextInt (50000));
            input.insert (run.toRawUTF8(), run.getNumBytesAsUTF8(), (size_t) anywhere());
            break;
        }
        default:
        {
            // Digits where a number is expected: the LV2 text's length prefix or an attribute.
            const auto digits = juce::String (random.nextInt64()).substring (0, random.nextInt (12) + 1);
            // The number may be negative, so a minus sign can lead; all characters are ASCII,
            // which makes the length a byte count.
            input.insert (digits.toRawUTF8(), (size_t) digits.length(), (size_t) anywhere());
            break;
        }
    }
}
} // namespace hosted

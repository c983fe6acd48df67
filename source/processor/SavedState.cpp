#include "SavedState.h"
#include "UserPresets.h"
#include "XmlGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SavedState
{
namespace
{
/** A parameter's plain value as a state saves it. */
juce::ValueTree paramElement (const juce::RangedAudioParameter& parameter, float normalisedValue)
{
    juce::ValueTree element ("PARAM");
    element.setProperty ("id", parameter.getParameterID(), nullptr);
    element.setProperty ("value", parameter.convertFrom0to1 (normalisedValue), nullptr);
    return element;
}

/** The XML of a state block, or nothing when the block is not one of ours. Reads only
    inside the block, and only up to the first zero byte.
*/
[[nodiscard]] std::unique_ptr<juce::XmlElement> xmlFromStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    constexpr int headerSize = 8;

    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);
    juce::uint32 header[2];
    std::memcpy (header, bytes, sizeof header); // the host's block need not be aligned

    if (juce::ByteOrder::swapIfBigEndian (header[0]) != magic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::swapIfBigEndian (header[1]);
    if (declaredLength <= 0)
        return {};

    const auto* text = bytes + headerSize;
    const auto available = std::min (declaredLength, sizeInBytes - headerSize);
    const auto length = (size_t) (std::find (text, text + available, 0) - text);

    const auto xmlText = XmlGuard::strictUtf8 (text, length);
    if (! xmlText.has_value() || ! XmlGuard::isPlainAndBounded (*xmlText))
        return {};
    return juce::parseXML (*xmlText);
}

/** A slot's value for each parameter from its PARAM elements, clamped by the parameter's own
    range; one the slot does not mention takes the value the parameter has now.
*/
Settings slotFrom (const juce::ValueTree& saved, const ParameterList& parameters, int slot, bool activeCleanColour)
{
    Settings settings;
    settings.slot = slot;
    settings.program = (int) saved.getProperty ("program", 0);
    // A slot saved before it kept a switch of its own shared the one in use.
    settings.cleanColour =
        saved.hasProperty ("cleanColour") ? (int) saved.getProperty ("cleanColour") == 1 : activeCleanColour;
    for (const auto* parameter : parameters)
    {
        float value = parameter->getValue();
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            if (const auto plain = savedPlainValue (saved, *ranged))
                value = ranged->convertTo0to1 (*plain);
        settings.values.push_back (juce::jlimit (0.0f, 1.0f, value));
    }
    return settings;
}
} // namespace

std::optional<float> savedPlainValue (const juce::ValueTree& saved, const juce::RangedAudioParameter& parameter)
{
    // Text that is not a number reads as 0.
    const auto element = saved.getChildWithProperty ("id", parameter.getParameterID());
    if (! element.isValid() || ! element.hasProperty ("value"))
        return std::nullopt;
    const auto value = (float) element.getProperty ("value");
    return std::isnan (value) ? 0.0f : value;
}

juce::ValueTree soundTree (juce::ValueTree parameterTree, int program, bool cleanColour)
{
    parameterTree.setProperty ("program", program, nullptr);
    if (cleanColour)
        parameterTree.setProperty ("cleanColour", 1, nullptr);
    return parameterTree;
}

juce::MemoryBlock write (juce::ValueTree state, const Extras& extras, const ParameterList& parameters)
{
    if (extras.zoom > 0.0)
        state.setProperty ("zoom", extras.zoom, nullptr);
    // The name for a version that knows presets by name only; the file for this one, within
    // the presets folder where it lies there, so a session moved to another machine finds it.
    if (extras.presetName.isNotEmpty())
        state.setProperty ("preset", extras.presetName, nullptr);
    if (const auto& file = extras.presetFile; file != juce::File())
    {
        const auto folder = orvalis::presets::userFolder();
        state.setProperty ("presetFile",
                           file.isAChildOf (folder) ? file.getRelativePathFrom (folder).replaceCharacter ('\\', '/')
                                                    : file.getFullPathName(),
                           nullptr);
    }

    // The slot not in use, in a child that a version without A/B passes over: it loads the slot
    // in use, which the parameters above hold.
    if (const auto& inactive = extras.otherSlot; inactive.has_value())
    {
        juce::ValueTree compare ("AB"), other ("SLOT");
        compare.setProperty ("active", extras.activeSlot, nullptr);
        other.setProperty ("program", inactive->program, nullptr);
        other.setProperty ("cleanColour", inactive->cleanColour ? 1 : 0, nullptr);
        for (int i = 0; i < parameters.size() && i < (int) inactive->values.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]))
                other.appendChild (paramElement (*ranged, inactive->values[(size_t) i]), nullptr);
        compare.appendChild (other, nullptr);
        state.appendChild (compare, nullptr);
    }

    juce::MemoryBlock block;
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

std::optional<Restored> read (const void* data, int sizeInBytes, const juce::String& rootTag,
                              const ParameterList& parameters)
{
    const auto xml = xmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return std::nullopt;

    Restored result;
    auto restored = juce::ValueTree::fromXml (*xml);
    result.program = (int) restored.getProperty ("program", 0);
    // Kept as the number it is; the panel opens only at a zoom in its range. The attribute is
    // written afresh on save.
    const auto zoom = (double) restored.getProperty ("zoom", 0.0);
    result.extras.zoom = std::isfinite (zoom) && zoom > 0.0 ? zoom : 0.0;
    restored.removeProperty ("zoom", nullptr);
    result.cleanColour = (int) restored.getProperty ("cleanColour", 0) == 1;
    restored.removeProperty ("cleanColour", nullptr);
    // The file is the preset; the name, cut as a file's is, only shows while the file is gone.
    // A state of a version that kept the name alone leaves the panel to find the file by it.
    const auto savedFile = restored.getProperty ("presetFile").toString();
    auto file = savedFile.isEmpty() ? juce::File() : orvalis::presets::userFolder().getChildFile (savedFile);
    if (juce::File::isAbsolutePath (savedFile))
        file = juce::File (savedFile);
    result.extras.presetFile = file;
    result.extras.presetName = restored.getProperty ("preset").toString().substring (0, orvalis::presets::longestName);
    restored.removeProperty ("preset", nullptr);
    restored.removeProperty ("presetFile", nullptr);
    const auto compare = restored.getChildWithName ("AB");
    restored.removeChild (compare, nullptr);

    // A parameter the block does not mention keeps its value. JUCE 7 would give it its
    // default while binding it to a new element, so the element is made here, holding the
    // value it has now.
    for (auto* parameter : parameters)
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (restored.getChildWithProperty ("id", ranged->getParameterID()).isValid())
                continue;
            restored.appendChild (paramElement (*ranged, ranged->getValue()), nullptr);
        }
    }
    result.parameters = restored;

    result.extras.activeSlot = compare.isValid() && (int) compare.getProperty ("active", 0) == 1 ? 1 : 0;
    result.otherSlotTree = compare.getChildWithName ("SLOT");
    return result;
}

std::optional<Settings> otherSlotOf (const Restored& restored, const ParameterList& parameters)
{
    if (! restored.otherSlotTree.isValid())
        return std::nullopt;
    return slotFrom (restored.otherSlotTree, parameters, 1 - restored.extras.activeSlot, restored.cleanColour);
}
} // namespace SavedState

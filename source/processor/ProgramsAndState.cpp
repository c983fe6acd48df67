#include "FactoryPrograms.h"
#include "ParameterIDs.h"
#include "PluginProcessor.h"
#include "UserPresets.h"
#include "XmlGuard.h"

#include "dsp/TempoDivision.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{
[[nodiscard]] bool isProgramIndex (int index) noexcept
{
    return (unsigned int) index < (unsigned int) orvalis::kNumPrograms;
}
} // namespace

static_assert (orvalis::kNumPrograms == VornelProcessor::numPrograms);

//==============================================================================
const juce::String VornelProcessor::getProgramName (int index)
{
    return isProgramIndex (index) ? juce::String (orvalis::kPrograms[index].name) : juce::String();
}

void VornelProcessor::changeProgramName (int, const juce::String&) {}

void VornelProcessor::setCurrentProgram (int index)
{
    if (! isProgramIndex (index))
        return;

    namespace ID = ParameterIDs;
    // A host's program change is not a step of the musician's; selectProgram() makes it one.
    const juce::ScopedValueSetter<bool> ours (applyingStep, true);
    currentProgram = index;
    setPreset ({}, {});
    const auto& program = orvalis::kPrograms[index];

    applyProgramValue (ID::routing, (float) choiceIndex (program.routing));
    applyProgramValue (ID::stages, (float) program.stages);
    applyProgramValue (ID::aSweep, 0.0f);
    applyProgramValue (ID::bSweep, program.sweepMode == 2 ? 1.0f : 0.0f);
    applyProgramValue (ID::syncRev, program.sweepMode == 1 ? 1.0f : 0.0f);
    applyProgramValue (ID::opto, program.opto);
    applyProgramValue (ID::colour, program.colour);
    applyProgramValue (ID::mix, program.mix);
    applyProgramValue (ID::output, program.output);

    for (const char letter : { 'a', 'b' })
    {
        const auto& phasor = letter == 'a' ? program.a : program.b;

        applyProgramValue (phasorParameterID (letter, ID::Phasor::on), phasor.on ? 1.0f : 0.0f);
        applyProgramValue (phasorParameterID (letter, ID::Phasor::sync), phasor.sync ? 1.0f : 0.0f);
        applyProgramValue (phasorParameterID (letter, ID::Phasor::shape), (float) phasor.shape);
        applyProgramValue (phasorParameterID (letter, ID::Phasor::depth), phasor.depth);
        applyProgramValue (phasorParameterID (letter, ID::Phasor::centre), phasor.centre);
        applyProgramValue (phasorParameterID (letter, ID::Phasor::feedback), phasor.fb);
        applyProgramValue (phasorParameterID (letter, ID::Phasor::blend), phasor.blend);

        // Last, so the knob lands where the sync switch already reads it: a synced rate is a
        // division index placed on the knob's seventh-steps, a free one a rate in Hz.
        if (phasor.sync)
            applyNormalisedValue (phasorParameterID (letter, ID::Phasor::rate),
                                  TempoDivision::normalisedOf (phasor.rate));
        else
            applyProgramValue (phasorParameterID (letter, ID::Phasor::rate), phasor.rate);
    }
}

void VornelProcessor::applyProgramValue (const juce::String& parameterID, float plainValue)
{
    if (auto* parameter = parameterState.getParameter (parameterID))
        applyNormalisedValue (parameterID, parameter->convertTo0to1 (plainValue));
}

void VornelProcessor::applyNormalisedValue (const juce::String& parameterID, float normalisedValue)
{
    if (auto* parameter = parameterState.getParameter (parameterID))
        applyNormalisedValue (*parameter, normalisedValue);
}

void VornelProcessor::applyNormalisedValue (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    // One gesture per value, as a user turning each control would make.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}

//==============================================================================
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

/** The plain value a saved tree holds for a parameter, if it holds one; text that is not a
    number reads as 0.
*/
std::optional<float> savedPlainValue (const juce::ValueTree& saved, const juce::RangedAudioParameter& parameter)
{
    const auto element = saved.getChildWithProperty ("id", parameter.getParameterID());
    if (! element.isValid() || ! element.hasProperty ("value"))
        return std::nullopt;
    const auto value = (float) element.getProperty ("value");
    return std::isnan (value) ? 0.0f : value;
}
} // namespace

void VornelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = soundTree();
    if (const auto zoom = panelZoom.load(); zoom > 0.0)
        state.setProperty ("zoom", zoom, nullptr);
    // The name for a version that knows presets by name only; the file for this one, within
    // the presets folder where it lies there, so a session moved to another machine finds it.
    if (const auto name = presetName(); name.isNotEmpty())
        state.setProperty ("preset", name, nullptr);
    if (const auto file = presetFile(); file != juce::File())
    {
        const auto folder = orvalis::presets::userFolder();
        state.setProperty ("presetFile",
                           file.isAChildOf (folder) ? file.getRelativePathFrom (folder).replaceCharacter ('\\', '/')
                                                    : file.getFullPathName(),
                           nullptr);
    }

    // The slot not in use, in a child that a version without A/B passes over: it loads the slot
    // in use, which the parameters above hold.
    std::optional<SettingsHistory::Settings> inactive;
    int active = 0;
    {
        const juce::ScopedLock lock (stepsLock);
        inactive = otherSlot;
        active = slot;
    }
    if (inactive.has_value())
    {
        juce::ValueTree compare ("AB"), other ("SLOT");
        compare.setProperty ("active", active, nullptr);
        other.setProperty ("program", inactive->program, nullptr);
        other.setProperty ("cleanColour", inactive->cleanColour ? 1 : 0, nullptr);
        const auto& parameters = getParameters();
        for (int i = 0; i < parameters.size() && i < (int) inactive->values.size(); ++i)
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]))
                other.appendChild (paramElement (*ranged, inactive->values[(size_t) i]), nullptr);
        compare.appendChild (other, nullptr);
        state.appendChild (compare, nullptr);
    }

    destData.reset();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

juce::ValueTree VornelProcessor::soundTree()
{
    auto state = parameterState.copyState();
    state.setProperty ("program", currentProgram.load(), nullptr);
    if (cleanColour.load())
        state.setProperty ("cleanColour", 1, nullptr);
    return state;
}

bool VornelProcessor::savePreset (const juce::String& name, juce::String& why, const juce::File& replacing)
{
    // A preset is the sound alone: no panel size, no second slot.
    juce::MemoryBlock block;
    if (const auto xml = soundTree().createXml())
        copyXmlToBinary (*xml, block);
    juce::File saved;
    why = orvalis::presets::save (orvalis::presets::userFolder(), name, block, replacing, &saved);
    if (why.isNotEmpty())
        return false;
    setPreset (saved, orvalis::presets::nameOf (saved, name));
    return true;
}

namespace
{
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
} // namespace

void VornelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A host's restore starts the history afresh: undo never steps back into another session.
    if (restoreState (data, sizeInBytes))
    {
        const juce::ScopedLock lock (stepsLock);
        steps.clear();
    }
}

namespace
{
/** A slot's value for each parameter from its PARAM elements, clamped by the parameter's own
    range; one the slot does not mention takes the value the parameter has now.
*/
SettingsHistory::Settings slotFrom (const juce::ValueTree& saved, const juce::AudioProcessor& processor, int slot,
                                    bool activeCleanColour)
{
    SettingsHistory::Settings settings;
    settings.slot = slot;
    settings.program = (int) saved.getProperty ("program", 0);
    // A slot saved before it kept a switch of its own shared the one in use.
    settings.cleanColour =
        saved.hasProperty ("cleanColour") ? (int) saved.getProperty ("cleanColour") == 1 : activeCleanColour;
    for (const auto* parameter : processor.getParameters())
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

bool VornelProcessor::restoreState (const void* data, int sizeInBytes)
{
    const auto xml = xmlFromStateBlock (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (parameterState.state.getType().toString()))
        return false;

    auto restored = juce::ValueTree::fromXml (*xml);
    currentProgram = (int) restored.getProperty ("program", 0);
    // Kept as the number it is; the panel opens only at a zoom in its range. The attribute is
    // written afresh on save.
    const auto zoom = (double) restored.getProperty ("zoom", 0.0);
    panelZoom = std::isfinite (zoom) && zoom > 0.0 ? zoom : 0.0;
    restored.removeProperty ("zoom", nullptr);
    setCleanColour ((int) restored.getProperty ("cleanColour", 0) == 1);
    restored.removeProperty ("cleanColour", nullptr);
    // The file is the preset; the name, cut as a file's is, only shows while the file is gone.
    // A state of a version that kept the name alone leaves the panel to find the file by it.
    const auto savedFile = restored.getProperty ("presetFile").toString();
    auto file = savedFile.isEmpty() ? juce::File() : orvalis::presets::userFolder().getChildFile (savedFile);
    if (juce::File::isAbsolutePath (savedFile))
        file = juce::File (savedFile);
    setPreset (file, restored.getProperty ("preset").toString().substring (0, orvalis::presets::longestName));
    restored.removeProperty ("preset", nullptr);
    restored.removeProperty ("presetFile", nullptr);
    const auto compare = restored.getChildWithName ("AB");
    restored.removeChild (compare, nullptr);

    // A parameter the block does not mention keeps its value. JUCE 7 would give it its
    // default while binding it to a new element, so the element is made here, holding the
    // value it has now.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (restored.getChildWithProperty ("id", ranged->getParameterID()).isValid())
                continue;
            restored.appendChild (paramElement (*ranged, ranged->getValue()), nullptr);
        }
    }

    // The values to announce, read before the tree is handed over: from then on a host's save
    // on another thread may write into it.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> announced;
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto value = savedPlainValue (restored, *ranged))
                announced.emplace_back (ranged, *value);

    parameterState.replaceState (restored);

    // Announce every restored value to the host again, clamped by the parameter's own range.
    for (const auto& [ranged, value] : announced)
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));

    const int active = compare.isValid() && (int) compare.getProperty ("active", 0) == 1 ? 1 : 0;
    std::optional<SettingsHistory::Settings> inactive;
    if (const auto other = compare.getChildWithName ("SLOT"); other.isValid())
        inactive = slotFrom (other, *this, 1 - active, cleanColour.load());
    {
        const juce::ScopedLock lock (stepsLock);
        slot = active;
        otherSlot = std::move (inactive);
    }
    ++stateRestores;
    return true;
}

#include "ParameterIDs.h"
#include "PluginProcessor.h"
#include "dsp/TempoDivision.h"

namespace
{
// The host's text for the 0..1 parameters: whole percent, halves to even.
juce::String percentText (float value, int /*maximumLength*/)
{
    return juce::String (juce::roundToInt (value * 100.0f)) + "%";
}

using Choice = juce::AudioParameterChoice;
using Switch = juce::AudioParameterBool;
using Float = juce::AudioParameterFloat;

constexpr int shapeVersion = 2; // the phasor shapes came after the first release
} // namespace

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout VornelProcessor::createLayout()
{
    const auto percent = juce::AudioParameterFloatAttributes().withStringFromValueFunction (percentText);
    const auto decibels = juce::AudioParameterFloatAttributes().withLabel ("dB");
    const auto hertz = juce::AudioParameterFloatAttributes().withLabel ("Hz");
    const juce::NormalisableRange<float> unit { 0.0f, 1.0f, 0.0f, 1.0f };

    namespace ID = ParameterIDs;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // clang-format off
    layout.add (std::make_unique<Choice> (juce::ParameterID { ID::routing, 1 }, "Routing",        juce::StringArray { "Series", "Parallel", "Stereo", "Dual In" }, 0),
                std::make_unique<Choice> (juce::ParameterID { ID::stages,  1 }, "Stages",         juce::StringArray { "6 Stage", "12 Stage" }, 0),
                std::make_unique<Choice> (juce::ParameterID { ID::aSweep,  1 }, "Phasor A Sweep", juce::StringArray { "Gen 1", "Pedal" }, 0),
                std::make_unique<Choice> (juce::ParameterID { ID::bSweep,  1 }, "Phasor B Sweep", juce::StringArray { "Gen 1", "Gen 2", "Pedal" }, 1),
                std::make_unique<Choice> (juce::ParameterID { ID::syncRev, 1 }, "Sweep Sync",     juce::StringArray { "Normal", "Reverse" }, 0),
                std::make_unique<Float>  (juce::ParameterID { ID::opto,    1 }, "Opto",           unit, 0.6f, percent),
                std::make_unique<Float>  (juce::ParameterID { ID::colour,  1 }, "Colour",         unit, 0.2f, percent),
                std::make_unique<Float>  (juce::ParameterID { ID::mix,     1 }, "Dry/Wet",        unit, 1.0f, percent),
                std::make_unique<Float>  (juce::ParameterID { ID::output,  1 }, "Output",         juce::NormalisableRange<float> { -18.0f, 12.0f, 0.1f, 1.0f }, 0.0f, decibels),
                std::make_unique<Switch> (juce::ParameterID { ID::bypass,  1 }, "Bypass",         false),
                std::make_unique<Switch> (juce::ParameterID { ID::power,   1 }, "Power",          true),
                std::make_unique<Float>  (juce::ParameterID { ID::inVol,   1 }, "Input Volume",   juce::NormalisableRange<float> { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f, decibels),
                std::make_unique<Float>  (juce::ParameterID { ID::outVol,  1 }, "Output Volume",  juce::NormalisableRange<float> { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f, decibels));
    // clang-format on

    for (const char letter : { 'a', 'b' })
    {
        const juce::String prefix = letter == 'a' ? "A " : "B ";
        const auto id = [letter] (const char* suffix) { return phasorParameterID (letter, suffix); };
        const float defaultRate = letter == 'a' ? 0.35f : 0.52f;

        // clang-format off
        layout.add (std::make_unique<Switch> (juce::ParameterID { id (ID::Phasor::on),       1 }, prefix + "On",       true),
                    std::make_unique<Float>  (juce::ParameterID { id (ID::Phasor::rate),     1 }, prefix + "Rate",     juce::NormalisableRange<float> { 0.02f, 12.0f, 0.0f, 0.3f }, defaultRate, hertz),
                    std::make_unique<Switch> (juce::ParameterID { id (ID::Phasor::sync),     1 }, prefix + "Sync",     false),
                    std::make_unique<Choice> (juce::ParameterID { id (ID::Phasor::shape),    shapeVersion }, prefix + "Shape", juce::StringArray { "Sine", "Square" }, 0),
                    std::make_unique<Float>  (juce::ParameterID { id (ID::Phasor::depth),    1 }, prefix + "Depth",    unit, 0.75f, percent),
                    std::make_unique<Float>  (juce::ParameterID { id (ID::Phasor::centre),   1 }, prefix + "Pedal",    unit, 0.5f, percent),
                    std::make_unique<Float>  (juce::ParameterID { id (ID::Phasor::feedback), 1 }, prefix + "Feedback", juce::NormalisableRange<float> { 0.0f, 0.95f, 0.0f, 1.0f }, 0.35f, percent),
                    std::make_unique<Float>  (juce::ParameterID { id (ID::Phasor::blend),    1 }, prefix + "Mix",      unit, 1.0f, percent));
        // clang-format on
    }

    return layout;
}

juce::String VornelProcessor::phasorParameterID (char letter, const char* suffix)
{
    return juce::String::charToString (static_cast<juce::juce_wchar> (static_cast<unsigned char> (letter))) + "_" +
           suffix;
}

const juce::StringArray& VornelProcessor::divisionNames()
{
    static const juce::StringArray names (TempoDivision::names.data(), TempoDivision::count);
    return names;
}

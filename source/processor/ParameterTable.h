#pragma once

#include "dsp/EngineInput.h"
#include "dsp/TempoDivision.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cstddef>

//==============================================================================
/** Every parameter, written once: the framework's layout, the engine's input, the panel's
    bindings, the tools and the documentation are all made from these two tables. Hosts save
    sessions and automation by the IDs: never rename one.
*/
namespace Parameters
{
enum class Kind
{
    choice, // plain value = the choice's index
    toggle, // plain value 0 = off, 1 = on
    continuous
};

/** How a value reads: its choice name, a whole percent, or the framework's own text. */
enum class Text
{
    choiceName,
    percent,
    framework
};

struct Range
{
    float start, end, interval, skew;
};

inline constexpr Range noRange { 0.0f, 1.0f, 1.0f, 1.0f };
inline constexpr Range unit { 0.0f, 1.0f, 0.0f, 1.0f };
inline constexpr Range rate { 0.02f, 12.0f, 0.0f, 0.3f };

/** A rate knob's normalised position, as the framework's own range computes it: when synced,
    it picks the tempo division.
*/
[[nodiscard]] float normalisedRate (float hz) noexcept;

[[nodiscard]] inline float decibelGain (float decibels) noexcept
{
    return juce::Decibels::decibelsToGain (decibels, -100.0f);
}

struct Global
{
    const char* id;
    const char* name;
    Kind kind;
    const char* choices; // "|" between them
    Range range;
    float defaultValue; // plain
    const char* unit;
    Text text;
    int version;
    void (*intoEngine) (EngineInput&, float plainValue) noexcept;
};

/** A phasor's parameter: its ID is the phasor's letter, "_" and the suffix ("a_rate"), its
    name "A " or "B " and the name.
*/
struct PerPhasor
{
    const char* suffix;
    const char* name;
    Kind kind;
    const char* choices;
    Range range;
    float defaultA, defaultB;
    const char* unit;
    Text text;
    int version;
    void (*intoEngine) (PhasorInput&, float plainValue) noexcept;
};

using K = Kind;
using T = Text;

// The power switch and the bypass each make the engine crossfade to the dry input; so does the
// host's own bypass, which the engine input starts with.
// clang-format off
inline constexpr std::array<Global, 13> globals { {
    // ID          name              kind           choices                           range                        default  unit  text           version
    { "routing",   "Routing",        K::choice,     "Series|Parallel|Stereo|Dual In", noRange,                     0.0f,    "",   T::choiceName, 1, [] (EngineInput& in, float v) noexcept { in.routing = routingFromChoice (v); } },
    { "stages",    "Stages",         K::choice,     "6 Stage|12 Stage",               noRange,                     0.0f,    "",   T::choiceName, 1, [] (EngineInput& in, float v) noexcept { in.numStages = v > 0.5f ? 12 : 6; } },
    { "aSweep",    "Phasor A Sweep", K::choice,     "Gen 1|Pedal",                    noRange,                     0.0f,    "",   T::choiceName, 1, [] (EngineInput& in, float v) noexcept { in.aSweep = (int) v; } },
    { "bSweep",    "Phasor B Sweep", K::choice,     "Gen 1|Gen 2|Pedal",              noRange,                     1.0f,    "",   T::choiceName, 1, [] (EngineInput& in, float v) noexcept { in.bSweep = (int) v; } },
    { "syncRev",   "Sweep Sync",     K::choice,     "Normal|Reverse",                 noRange,                     0.0f,    "",   T::choiceName, 1, [] (EngineInput& in, float v) noexcept { in.syncRev = v; } },
    { "opto",      "Opto",           K::continuous, "",                               unit,                        0.6f,    "",   T::percent,    1, [] (EngineInput& in, float v) noexcept { in.opto = v; } },
    { "colour",    "Colour",         K::continuous, "",                               unit,                        0.2f,    "",   T::percent,    1, [] (EngineInput& in, float v) noexcept { in.colour = v; } },
    { "mix",       "Dry/Wet",        K::continuous, "",                               unit,                        1.0f,    "",   T::percent,    1, [] (EngineInput& in, float v) noexcept { in.mix = v; } },
    { "output",    "Output",         K::continuous, "",                               { -18.0f, 12.0f, 0.1f, 1.0f }, 0.0f,  "dB", T::framework,  1, [] (EngineInput& in, float v) noexcept { in.outputGain = decibelGain (v); } },
    { "bypass",    "Bypass",         K::toggle,     "",                               noRange,                     0.0f,    "",   T::framework,  1, [] (EngineInput& in, float v) noexcept { in.dry = in.dry || v > 0.5f; } },
    { "power",     "Power",          K::toggle,     "",                               noRange,                     1.0f,    "",   T::framework,  1, [] (EngineInput& in, float v) noexcept { in.dry = in.dry || v < 0.5f; } },
    { "inVol",     "Input Volume",   K::continuous, "",                               { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f,  "dB", T::framework,  1, [] (EngineInput& in, float v) noexcept { in.inGain = decibelGain (v); } },
    { "outVol",    "Output Volume",  K::continuous, "",                               { -24.0f, 24.0f, 0.1f, 1.0f }, 0.0f,  "dB", T::framework,  1, [] (EngineInput& in, float v) noexcept { in.outGain = decibelGain (v); } },
} };

// The phasor shapes came after the first release, hence their version hint.
inline constexpr std::array<PerPhasor, 8> perPhasor { {
    // suffix      name              kind           choices                           range                        A      B      unit  text           version
    { "on",        "On",             K::toggle,     "",                               noRange,                     1.0f,  1.0f,  "",   T::framework,  1, [] (PhasorInput& p, float v) noexcept { p.on = v > 0.5f; } },
    { "rate",      "Rate",           K::continuous, "",                               rate,                        0.35f, 0.52f, "Hz", T::framework,  1, [] (PhasorInput& p, float v) noexcept { p.rateHz = v; p.division = TempoDivision::indexOf (normalisedRate (v)); } },
    { "sync",      "Sync",           K::toggle,     "",                               noRange,                     0.0f,  0.0f,  "",   T::framework,  1, [] (PhasorInput& p, float v) noexcept { p.sync = v > 0.5f; } },
    { "shape",     "Shape",          K::choice,     "Sine|Square",                    noRange,                     0.0f,  0.0f,  "",   T::choiceName, 2, [] (PhasorInput& p, float v) noexcept { p.square = v > 0.5f; } },
    { "depth",     "Depth",          K::continuous, "",                               unit,                        0.75f, 0.75f, "",   T::percent,    1, [] (PhasorInput& p, float v) noexcept { p.depth = v; } },
    { "centre",    "Pedal",          K::continuous, "",                               unit,                        0.5f,  0.5f,  "",   T::percent,    1, [] (PhasorInput& p, float v) noexcept { p.centre = v; } },
    { "fb",        "Feedback",       K::continuous, "",                               { 0.0f, 0.95f, 0.0f, 1.0f },   0.35f, 0.35f, "", T::percent,    1, [] (PhasorInput& p, float v) noexcept { p.feedback = v; } },
    { "int",       "Mix",            K::continuous, "",                               unit,                        1.0f,  1.0f,  "",   T::percent,    1, [] (PhasorInput& p, float v) noexcept { p.blend = v; } },
} };
// clang-format on

inline constexpr std::array<char, 2> phasorLetters { 'a', 'b' };

/** All of them, in the order hosts list them: the globals, then phasor A's, then phasor B's. */
inline constexpr std::size_t count = globals.size() + phasorLetters.size() * perPhasor.size();

/** One parameter as hosts see it, whichever table it comes from. */
struct Parameter
{
    juce::String id;
    juce::String name;
    Kind kind;
    juce::StringArray choices;
    juce::NormalisableRange<float> range;
    float defaultValue;
    juce::String unit;
    Text text;
    int version;
};

/** The parameter at a place in the host's order, 0 to count - 1. */
[[nodiscard]] Parameter at (std::size_t index);

/** A phasor's parameter ID: its letter, "_" and the suffix ("a_rate"). */
[[nodiscard]] juce::String phasorID (char letter, const char* suffix);

/** The text the host shows for a value of a percent parameter. */
[[nodiscard]] juce::String percentText (float value, int maximumLength);

/** The framework's layout of every parameter, in the host's order. */
[[nodiscard]] juce::AudioProcessorValueTreeState::ParameterLayout layout();

/** The documentation's table of the parameters, in Markdown. */
[[nodiscard]] juce::String markdownTable();
} // namespace Parameters

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class VornelProcessor;

namespace orvalis::render
{
/** Everything about one offline pass that a host would otherwise decide. */
struct Settings
{
    // A saved state to restore first, as a host would. (An optional, not an empty block: the
    // framework's MemoryBlock copies an empty block through a null pointer.)
    std::optional<juce::MemoryBlock> state;
    std::optional<int> program;
    std::vector<std::pair<std::string, float>> parameters; // plain values, applied in order after the program
    int blockSize = 512;
    std::optional<double> bpm; // no play head without it
    bool playing = false;
    double ppq = 0.0;
    bool monoOut = false;
    double tailSeconds = 0.0;
    bool cleanColour = false; // the oversampled colour stage; off, as the plug-in starts
};

/** Restores the state, selects the program and sets the parameters as a host would. Returns
    the IDs it did not know.
*/
std::vector<std::string> applySettings (VornelProcessor& processor, const Settings& settings);

/** A few seconds of stereo chords of band-limited saws with a little noise, the same every time. */
juce::AudioBuffer<float> demoSignal (double sampleRate = 48000.0);

/** The plug-in's panel as a host would open it, after the settings, drawn at `scale` image
    pixels per panel pixel. Needs no display.
*/
juce::Image panelSnapshot (const Settings& settings, float scale = 1.0f);

/** A factory program's index, from its number on the panel ("7", from 1) or its name, case-insensitive. */
std::optional<int> findProgram (const juce::String& indexOrName);
} // namespace orvalis::render

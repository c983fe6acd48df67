#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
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
    std::optional<int> program;
    std::vector<std::pair<std::string, float>> parameters; // plain values, applied in order after the program
    int blockSize = 512;
    std::optional<double> bpm; // no play head without it
    bool playing = false;
    double ppq = 0.0;
    bool monoOut = false;
    double tailSeconds = 0.0;
};

/** Reports the share of the work done, 0 to 1. */
using Progress = std::function<void (double)>;

/** Selects the program and sets the parameters as a host would. Returns the IDs it did not know. */
std::vector<std::string> applySettings (VornelProcessor& processor, const Settings& settings);

/** Runs the input (one or two channels) through a fresh processor in consecutive host blocks,
    followed by the tail in silence.
*/
juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, double sampleRate, const Settings& settings,
                                  const Progress& progress = {});

/** A few seconds of stereo chords of band-limited saws with a little noise, the same every time. */
juce::AudioBuffer<float> demoSignal (double sampleRate = 48000.0);

/** The output's spectrogram: time across, log frequency up, level in colour, with labelled axes. */
juce::Image spectrogram (const juce::AudioBuffer<float>& audio, double sampleRate, int width = 1200, int height = 600);

/** The plug-in's panel as a host would open it, after the settings, drawn at `scale` image
    pixels per panel pixel. Needs no display.
*/
juce::Image panelSnapshot (const Settings& settings, float scale = 1.0f);

/** A factory program by index ("7") or by name, case-insensitive. */
std::optional<int> findProgram (const juce::String& indexOrName);
} // namespace orvalis::render

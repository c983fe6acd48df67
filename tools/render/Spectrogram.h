#pragma once

#include "Processing.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace orvalis::render
{
/** The output's spectrogram, built as the blocks go by: time across, log frequency up, level in
    colour, with labelled axes. Hann frames at most 1024 samples apart cover every sample, and
    each pixel column keeps the loudest of the frames it spans, so a click anywhere shows.
    Memory is the picture's, whatever the length.
*/
class Spectrogram final : public AudioSink
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int longestHop = 1024;

    Spectrogram (juce::int64 totalLength, double sampleRate, int width = 1200, int height = 600);

    void write (const juce::AudioBuffer<float>& block, int start, int count) override;

    /** Analyses the frames that reach past the end (the rest is silence) and draws. */
    [[nodiscard]] juce::Image finish();

    [[nodiscard]] int framesPerColumn() const noexcept { return perColumn; }

private:
    void push (float sample);
    void analyseFrame();
    [[nodiscard]] juce::int64 centreOf (juce::int64 frame) const noexcept;

    juce::int64 totalLength;
    double sampleRate;
    int width, height;
    juce::Rectangle<int> plot;
    int perColumn;
    juce::int64 numFrames, nextFrame = 0, nextCentre;

    std::vector<float> recent; // the last fftSize samples of the mono mix, as a ring
    juce::int64 received = 0;

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, false };
    std::vector<float> frame;

    struct Row
    {
        int below;
        float mix;
    };
    std::vector<Row> rows;      // top to bottom: where each pixel row reads the spectrum
    std::vector<float> loudest; // per column, per row: the largest magnitude met
};
} // namespace orvalis::render

#pragma once

// The sources a render reads: audio files, checked through and through before a frame of them is
// rendered, and audio already in memory.

#include "Processing.h"
#include "dsp/PhaserEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace orvalis::render
{
/** The sample rates the renderer takes, in Hz. */
constexpr double lowestSampleRate = PhaserEngine::lowestSampleRate, highestSampleRate = PhaserEngine::highestSampleRate;

/** An audio file, checked when it opens. Throws Failure (unreadable) for a file the effect cannot take. */
class FileSource final : public AudioSource
{
public:
    explicit FileSource (const juce::File& file);

    [[nodiscard]] int numChannels() const override { return (int) reader->numChannels; }
    [[nodiscard]] double sampleRate() const override { return reader->sampleRate; }
    [[nodiscard]] juce::int64 length() const override { return available; }
    void read (juce::AudioBuffer<float>& block, int count) override;

    /** Frames the header promises that the file does not hold (0 for a whole file). */
    [[nodiscard]] juce::int64 framesMissing() const noexcept { return reader->lengthInSamples - available; }

    [[nodiscard]] juce::String name() const { return file.getFileName(); }

    /** One line on what a cut-off file is missing, or on a checksum it fails, or "" for a whole one. */
    [[nodiscard]] juce::String truncationWarning() const;

private:
    juce::File file;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 available = 0, position = 0;
    bool brokenOff = false; // its codec stream stops short, where no header says how long it is
    bool checksumFails = false;
    bool streamed = false;        // its header's sizes were mended from the file's length
    juce::int64 framesUnread = 0; // decoded past the length its header gives, which the reader stops at
};

/** Audio already in memory, such as the demo signal. */
class BufferSource final : public AudioSource
{
public:
    BufferSource (juce::AudioBuffer<float> audio, double sampleRate);

    [[nodiscard]] int numChannels() const override { return audio.getNumChannels(); }
    [[nodiscard]] double sampleRate() const override { return rate; }
    [[nodiscard]] juce::int64 length() const override { return audio.getNumSamples(); }
    void read (juce::AudioBuffer<float>& block, int count) override;

private:
    juce::AudioBuffer<float> audio;
    double rate;
    int position = 0;
};
} // namespace orvalis::render

#pragma once

// One render as a stream: a source read in host blocks, the processor, and the sinks that take
// each processed block. Nothing here holds more than a block of audio, so memory does not grow
// with the length of the material.

#include "Failure.h"
#include "Render.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <vector>

namespace orvalis::render
{
/** Where a render's audio comes from, read once from start to end. */
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    [[nodiscard]] virtual int numChannels() const = 0;
    [[nodiscard]] virtual double sampleRate() const = 0;
    [[nodiscard]] virtual juce::int64 length() const = 0;

    /** Puts the next `count` frames into the block's first numChannels() channels. */
    virtual void read (juce::AudioBuffer<float>& block, int count) = 0;
};

/** Takes each processed block in turn. */
class AudioSink
{
public:
    virtual ~AudioSink() = default;
    /** Takes `count` frames of the block from frame `start`. */
    virtual void write (const juce::AudioBuffer<float>& block, int start, int count) = 0;
};

/** Throws Failure (badRequest) when the source cannot feed the output the settings ask for. */
void checkLayout (const AudioSource& source, const Settings& settings, const juce::String& sourceName);

/** Frames processed so far. */
using Progress = std::function<void (juce::int64 framesDone)>;

/** The frames a render of this source gives: its length and the tail. */
[[nodiscard]] juce::int64 outputLength (const AudioSource& source, const Settings& settings);

/** The output's channels: two, or one for --mono-out. */
[[nodiscard]] int outputChannels (const Settings& settings);

/** Runs the source through a fresh processor in consecutive host blocks, then the tail in
    silence, handing every processed block to each sink. The latency the processor reports
    is taken off, as a host compensates it, so the output lines up with the input. Throws Failure.
*/
void render (AudioSource& source, const Settings& settings, const std::vector<AudioSink*>& sinks,
             const Progress& progress = {});
} // namespace orvalis::render

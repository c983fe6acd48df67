#pragma once

// The files a render writes: each encoded into a hidden temporary beside its target and moved
// into place only once whole, so a failure or a stop leaves whatever was there before.

#include "Processing.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace orvalis::render
{
/** The bit depth a file gets: the one asked for, or the best its format holds (32-bit float
    for WAV, 24-bit for FLAC and AIFF). Throws Failure (badRequest) for a name or depth the
    renderer cannot write.
*/
int bitsFor (const juce::File& target, std::optional<int> requested);

/** Encodes into a hidden temporary file beside the target. commit() moves it into place once
    every byte is on disk; destroyed before that, it leaves nothing behind.
*/
class FileSink final : public AudioSink
{
public:
    FileSink (const juce::File& target, double sampleRate, int numChannels, int bits);
    ~FileSink() override;

    void write (const juce::AudioBuffer<float>& block, int start, int count) override;
    void commit();

    /** One line on the samples an integer format had to clip, or "" when none were. */
    [[nodiscard]] juce::String clippingWarning() const;

private:
    [[noreturn]] void fail (const juce::String& why) const;

    juce::File target;
    bool integerSamples;
    bool writeFailed = false;
    juce::int64 endToReach = 0;
    juce::int64 clipped = 0;
    float peak = 0.0f;
    std::unique_ptr<class ListedTemporary> listed; // outlives the temporary file it lists
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<juce::FileOutputStream> file;
    std::unique_ptr<juce::AudioFormatWriter> writer;
};

/** Writes a PNG through a temporary file beside the target. */
void writePng (const juce::File& target, const juce::Image& image);

/** Deletes every temporary file a render has under way, for a signal that ends the process
    before the render can; safe to call from a signal handler.
*/
void removeTemporariesNow() noexcept;

/** A whole render into an audio file, and its spectrogram when `picture` names one: the audio
    file appears only when every block is written, the picture after it. Returns a warning line
    when an integer format had to clip, else "".
*/
[[nodiscard]] juce::String renderToFile (AudioSource& source, const Settings& settings, const juce::File& output,
                                         int bits, const juce::File& picture = {}, const Progress& progress = {});
} // namespace orvalis::render

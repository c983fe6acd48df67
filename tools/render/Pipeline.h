#pragma once

// One render as a stream: a source read in host blocks, the processor, and the sinks that take
// each processed block. Nothing here holds more than a block of audio, so memory does not grow
// with the length of the material.

#include "Failure.h"
#include "Render.h"
#include "dsp/PhaserEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <optional>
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

/** Takes each processed block in turn. */
class AudioSink
{
public:
    virtual ~AudioSink() = default;
    /** Takes `count` frames of the block from frame `start`. */
    virtual void write (const juce::AudioBuffer<float>& block, int start, int count) = 0;
};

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

/** Why what is at `file` cannot be read as a file (a named pipe or a device would block or never
    end), or "" for a regular file or a name that does not exist.
*/
[[nodiscard]] juce::String whyNotAFile (const juce::File& file);

/** The device a file name stands for on Windows (CON for "con.wav"), or "". */
[[nodiscard]] juce::String reservedDeviceName (const juce::String& fileName);

/** Where a write to `target` lands: its links followed as the file system follows them, and its
    folder's real path. A link that leads round in a circle gives the target itself.
*/
[[nodiscard]] juce::File linkTarget (const juce::File& target);

/** The file a write to `target` lands in: a link's own target. Throws Failure (unwritable) for
    a folder, a missing folder, a write-protected file or, on Windows, a device's name.
*/
[[nodiscard]] juce::File writableTarget (const juce::File& target);

/** True when both names lead to one file, through links and relative paths alike, also when a
    file is still to be written. False when either is empty.
*/
[[nodiscard]] bool sameFile (const juce::File& a, const juce::File& b);

/** Writes a PNG through a temporary file beside the target. */
void writePng (const juce::File& target, const juce::Image& image);

/** Throws Failure (badRequest) when the source cannot feed the output the settings ask for. */
void checkLayout (const AudioSource& source, const Settings& settings, const juce::String& sourceName);

/** Makes every render under way stop at its next block, leaving nothing behind; safe to call
    from a signal handler. `why` is interrupted for a signal, unwritable for a closed standard
    output, whose results can no longer reach their reader.
*/
void requestStop (int why = interrupted) noexcept;

/** True once requestStop() was called. */
[[nodiscard]] bool stopRequested() noexcept;

/** What a render stopped by requestStop() throws: its exit code, and its message, which starts
    with the reason ("interrupted" or "standard output is closed").
*/
[[nodiscard]] Failure stopped (const juce::String& whatBecameOfIt = "nothing was written");

/** Deletes every temporary file a render has under way, for a signal that ends the process
    before the render can; safe to call from a signal handler.
*/
void removeTemporariesNow() noexcept;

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

/** A whole render into an audio file, and its spectrogram when `picture` names one: the audio
    file appears only when every block is written, the picture after it. Returns a warning line
    when an integer format had to clip, else "".
*/
[[nodiscard]] juce::String renderToFile (AudioSource& source, const Settings& settings, const juce::File& output,
                                         int bits, const juce::File& picture = {}, const Progress& progress = {});
} // namespace orvalis::render

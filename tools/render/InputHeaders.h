#pragma once

// What an input's first bytes and header chunks say, read before any decoder is trusted with it.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <utility>
#include <vector>

namespace orvalis::render
{
/** What a RIFF or RF64 WAV header says of its samples, and what is wrong with it that the
    framework's reader would take and then read as silence, as bit patterns or as nothing: sample
    sizes that do not fill their bytes, float samples other than 32 or 64-bit, a `data` chunk that
    is missing or comes before `fmt `, or a chunk that runs past the file.
*/
struct WavHeader
{
    bool isWav = false;
    int formatTag = 0; // an extensible header's sub-format
    int bits = 0;
    int channels = 0, bytesPerFrame = 0;
    juce::String fault;

    // A header written before its sizes were known (streamed), which the framework would read as
    // no audio at all: the sizes the file's length gives, at their places in the header.
    std::vector<std::pair<juce::int64, juce::uint32>> sizesToMend;
    juce::int64 framesInFile = 0;
    juce::int64 dataBytes = 0; // of audio, in the file
    bool riffEndsEarly = false;
};

[[nodiscard]] WavHeader readWavHeader (const juce::File& file);

/** The format a file's first bytes announce, or nullptr: the decoders read far into a file that
    is none of theirs (all of it, for one full of zeros) before they give up.
*/
[[nodiscard]] std::unique_ptr<juce::AudioFormat> formatAnnounced (juce::InputStream& stream);

/** What an AIFF header's COMM chunk says, which the framework does not report when it refuses
    a file: its channels and its sample rate.
*/
struct AiffHeader
{
    bool isAiff = false, hasFormat = false;
    int channels = 0;
    double sampleRate = 0.0;
    juce::String fault; // a chunk list the framework's reader would walk eight bytes at a time
};

[[nodiscard]] AiffHeader readAiffHeader (const juce::File& file);

/** Why no reader takes a file: a WAV sample format the framework does not decode, or none of
    the formats at all.
*/
[[nodiscard]] juce::String whyUnreadable (const WavHeader& wav);
} // namespace orvalis::render

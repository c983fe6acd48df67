#pragma once

// The codecs' own decoders, run over a whole FLAC or Ogg Vorbis input before it is rendered: the
// framework's readers pad a cut or damaged stream with silence and say nothing.

#include <juce_core/juce_core.h>

namespace orvalis::render
{
/** What a codec's own decoder makes of a stream: the frames it decodes, and whether it lost its
    way before the end. An error after which nothing more decodes is a cut file.
*/
struct DecoderCheck
{
    juce::int64 frames = 0;
    bool errorSeen = false, damaged = false;
    bool endMissing = false;    // the stream stops before the page or frame that closes it
    bool checksumFails = false; // the audio does not match the checksum the stream carries
    juce::int64 errorAt = 0;

    /** Broken off: an error with nothing decoded after it, or no end to the stream. */
    [[nodiscard]] bool cutShort() const noexcept { return (errorSeen && ! damaged) || endMissing; }

    void decoded (juce::int64 count) noexcept
    {
        damaged = damaged || errorSeen; // audio after an error: the stream is broken inside
        frames += count;
    }

    void failed() noexcept
    {
        if (! errorSeen)
            errorAt = frames;
        errorSeen = true;
    }
};

#if ORVALIS_HAS_VORBISFILE
[[nodiscard]] DecoderCheck checkOggVorbis (const juce::File& file);
#endif
#if ORVALIS_HAS_LIBFLAC
[[nodiscard]] DecoderCheck checkFlac (const juce::File& file);
#endif
} // namespace orvalis::render

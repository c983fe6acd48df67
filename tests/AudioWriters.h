#pragma once

// Audio files the tests write as fixtures, through whichever writer call the framework offers.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** A writer that owns the stream it writes to, or nullptr when the format cannot write so. */
inline std::unique_ptr<juce::AudioFormatWriter> writerFor (juce::AudioFormat& format,
                                                           std::unique_ptr<juce::OutputStream> stream,
                                                           double sampleRate, int channels, int bits,
                                                           int qualityOption = 0)
{
#if JUCE_MAJOR_VERSION >= 8
    return format.createWriterFor (stream, juce::AudioFormatWriterOptions()
                                               .withSampleRate (sampleRate)
                                               .withNumChannels (channels)
                                               .withBitsPerSample (bits)
                                               .withQualityOptionIndex (qualityOption));
#else
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bits, {}, qualityOption));
    if (writer != nullptr)
        stream.release();
    return writer;
#endif
}

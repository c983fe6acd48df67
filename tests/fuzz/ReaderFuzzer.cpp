// Feeds arbitrary files to the renderer's input reader (WAV, RF64, AIFF, FLAC, Ogg Vorbis), as a
// render would read them, and checks the one thing a user cannot see for themselves: a FLAC or
// Ogg Vorbis file taken without a warning is whole. Their own checksums tell: FLAC's MD5 of the
// audio, Ogg's CRC of each page.

#include "render/InputReading.h"

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>

namespace
{
void require (bool condition, const char* what)
{
    if (condition)
        return;
    std::fprintf (stderr, "reader fuzzer: %s\n", what);
    std::abort();
}

/** True when libFLAC decodes the file without an error into `frames` frames whose audio matches
    the MD5 that the stream's header carries (a header without one matches anything).
*/
bool flacIsWhole (const juce::File& file, juce::int64 frames)
{
    struct Decoded
    {
        bool errors = false;
        juce::int64 frames = 0;
    } decoded;
    auto* decoder = FLAC__stream_decoder_new();
    FLAC__stream_decoder_set_md5_checking (decoder, true);
    const auto onFrame = [] (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const*,
                             void* data) {
        static_cast<Decoded*> (data)->frames += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto onError = [] (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data) {
        static_cast<Decoded*> (data)->errors = true;
    };
    bool whole = FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), onFrame, nullptr, onError,
                                                 &decoded) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
                 FLAC__stream_decoder_process_until_end_of_stream (decoder) != 0;
    whole = FLAC__stream_decoder_finish (decoder) != 0 && whole; // finish checks the MD5
    FLAC__stream_decoder_delete (decoder);
    return whole && ! decoded.errors && decoded.frames == frames;
}

/** True when no page of the stream was lost: libogg drops a page whose CRC fails, which leaves a
    gap in the page numbers or, for the last page, a stream that is never closed.
*/
bool oggIsWhole (const juce::MemoryBlock& bytes)
{
    ogg_sync_state sync;
    ogg_sync_init (&sync);
    auto* buffer = ogg_sync_buffer (&sync, (long) bytes.getSize());
    std::memcpy (buffer, bytes.getData(), bytes.getSize());
    ogg_sync_wrote (&sync, (long) bytes.getSize());
    std::map<int, long> nextPage; // by stream serial number
    bool whole = true, closed = false;
    ogg_page page;
    for (long found = 0; (found = ogg_sync_pageseek (&sync, &page)) != 0;)
    {
        if (found < 0)
            continue;
        auto& expected = nextPage[ogg_page_serialno (&page)];
        whole = whole && ogg_page_pageno (&page) == expected;
        expected = ogg_page_pageno (&page) + 1;
        closed = ogg_page_eos (&page) != 0;
    }
    ogg_sync_clear (&sync);
    return whole && closed;
}

} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // One file for the run, taken away at its end.
    static const struct Input
    {
        juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("orvalis-reader-fuzz-" + juce::String ((int) getpid()));
        ~Input() { file.deleteFile(); }
    } input;
    const auto& file = input.file;
    const juce::MemoryBlock bytes (data, size);
    require (file.replaceWithData (data, size), "cannot write the input file");

    try
    {
        orvalis::render::FileSource source (file);
        juce::AudioBuffer<float> block (2, 4096);
        for (juce::int64 done = 0; done < source.length(); done += block.getNumSamples())
            source.read (block, (int) std::min<juce::int64> (block.getNumSamples(), source.length() - done));

        if (source.truncationWarning().isEmpty())
        {
            if (bytes.getSize() >= 4 && std::memcmp (data, "fLaC", 4) == 0)
                require (flacIsWhole (file, source.length()), "a damaged FLAC file was taken without a warning");
            if (bytes.getSize() >= 4 && std::memcmp (data, "OggS", 4) == 0)
                require (oggIsWhole (bytes), "a damaged Ogg file was taken without a warning");
        }
    }
    catch (const orvalis::render::Failure&)
    {
        // Refused with its reason: what a damaged file should get.
    }
    return 0;
}
